// Every real file of the shared data folder that a reference is compared with: the folder, the
// file, the quantities of its reference the read is held to (see RealReference.h), and where the
// reference is wrong or leaves a value out, the file's own lines that show the right value.
#pragma once

#include <vector>

#include "support/RealReference.h"

namespace realref {

// A finite-difference run's reference lists the gradients of the displaced geometries too: the
// one frame holds the first, its own.
inline void gradientOfTheGeometryOnly(json& e, const json& ref) {
    e["gradients"] = {{"frames", 1}, {"last", ref["grads"][0]}};
}

// Orbital energies the reference holds in eV times the factor once more; the file prints them
// to four decimals of an eV.
inline void orbitalsInElectronVolts(json& e, const json& ref) {
    json sets = json::array();
    for (const json& set : e["orbitals"]["energies"]) {
        json energies = json::array();
        for (const json& energy : set)
            energies.push_back(energy.is_null() ? json()
                                                : json(energy.get<double>() / eVPerHartree));
        sets.push_back(energies);
    }
    e["orbitals"]["energies"] = sets;
    e["orbitals"]["homos"] = {ref["homos"].back()};
    e["orbitals"]["tolerance"] = 0.5e-4 / eVPerHartree;
}

// clang-format off
inline const std::vector<RealFile> realFiles = {
    {"realdata", "Gaussian/NIST_CCCBDB_1himidaz_m21b0.out",
     "atomCharges elements forces frames frequencies geometry intensities lastScf"},
    {"realdata", "Gaussian/water_zmatrix_nosym.log",
     "atomCharges elements forces frames frequencies geometry intensities lastScf",
     {
      // The file prints its geometry in a Z-matrix orientation table only, which the reference's
      // script does not read.
      {"    1          8             0        0.000000    0.000000    0.000000\n    2          1             0        0.000000    0.000000    0.990000\n    3          1             0        0.951649    0.000000   -0.272881",
       R"([{"op": "replace", "path": "/elements", "value": [8, 1, 1]}, {"op": "replace", "path": "/geometry", "value": [[0.0, 0.0, 0.0], [0.0, 0.0, 0.99], [0.951649, 0.0, -0.272881]]}])"}}},
    {"realdata", "Gaussian/test_H2.log",
     "atomCharges elements forces frames frequencies geometry intensities lastScf"},
    {"realdata", "Gaussian/tms_nmr.log",
     "atomCharges elements forces frames frequencies geometry intensities lastScf"},
    {"realdata", "Gaussian/H2FAs--AsH2F.opt-mp2-cp.log",
     "atomCharges elements forces frames frequencies geometry intensities lastScf",
     {
      // A counterpoise job's last "SCF Done" is its second fragment's (line 9195), which never
      // stands for the molecule: the complex's own last one does (line 8184), before the first
      // fragment's job at line 8285.
      {" SCF Done:  E(RHF) =  -4669.60319980     A.U. after    8 cycles",
       R"([{"op": "replace", "path": "/lastScf", "value": -4669.60319980}])"},
      // Its last charge tables are its fragments' (ghost atoms print zeros), which cclib takes
      // for the molecule: the complex's own table does stand for it (lines 961-971), before the
      // first fragment's job at line 1027.
      {" Mulliken atomic charges:\n              1\n     1  As   0.545657\n     2  H    0.038191\n     3  H    0.038191\n     4  F   -0.622053\n     5  As   0.545677\n     6  H    0.038191\n     7  H    0.038191\n     8  F   -0.622045",
       R"([{"op": "replace", "path": "/atomCharges", "value": [0.545657, 0.038191, 0.038191, -0.622053, 0.545677, 0.038191, 0.038191, -0.622045]}])"}}},
    {"realdata", "Gaussian/dvb_gopt.out",
     "atomCharges elements forces frames frequencies geometry intensities lastScf"},
    {"realdata", "Gaussian/BSL_opt_freq_DFT.out",
     "atomCharges elements forces frames frequencies geometry intensities lastScf"},
    {"realdata", "Gaussian/irc_point.log",
     "atomCharges elements forces frames frequencies geometry intensities lastScf"},
    {"realdata", "Gaussian/relaxed_PES_testCO2.log",
     "atomCharges elements forces frames frequencies geometry intensities lastScf"},
    {"realdata", "Gaussian/co_pbe1pbe_631ppGss.log",
     "atomCharges elements forces frames frequencies geometry intensities lastScf"},
    {"realdata", "Gaussian/dvb_ir.out",
     "atomCharges elements forces frames frequencies geometry intensities lastScf"},
    {"realdata", "Gaussian/issue851.log",
     "atomCharges elements forces frames frequencies geometry intensities lastScf"},
    {"realdata", "GAMESS/h2o.log",
     "atomCharges elements forces frames frequencies geometry intensities lastScf"},
    {"realdata", "GAMESS/benzene_am1.log",
     "atomCharges elements forces frames frequencies geometry intensities lastScf",
     {
      // An AM1 run prints no Mulliken table but MOPAC's charges, which the reference does not
      // read.
      {"           1         C             -0.1292          4.1292\r\n           2         C             -0.1292          4.1292\r\n           3         C             -0.1292          4.1292\r\n           4         C             -0.1292          4.1292\r\n           5         C             -0.1292          4.1292\r\n           6         C             -0.1292          4.1292\r\n           7         H              0.1293          0.8707\r\n           8         H              0.1292          0.8708\r\n           9         H              0.1292          0.8708\r\n          10         H              0.1292          0.8708\r\n          11         H              0.1292          0.8708\r\n          12         H              0.1292          0.8708\r",
       R"([{"op": "add", "path": "/atomCharges", "value": [-0.1292, -0.1292, -0.1292, -0.1292, -0.1292, -0.1292, 0.1293, 0.1292, 0.1292, 0.1292, 0.1292, 0.1292]}])"}}},
    {"realdata", "GAMESS/water_mp2.out",
     "atomCharges elements forces frames frequencies geometry intensities lastScf"},
    {"realdata", "GAMESS/bv6010sup1molecule_4.inp.cml_.log",
     "atomCharges elements forces frames frequencies geometry intensities lastScf"},
    {"realdata", "GAMESS/Bug2935847.log",
     "atomCharges elements forces frames frequencies geometry intensities lastScf"},
    {"realdata", "GAMESS/dvb_gopt_a.out",
     "atomCharges elements forces frames frequencies geometry intensities lastScf"},
    {"realdata", "GAMESS/trithiolane_polar_freq.out",
     "atomCharges elements forces frames frequencies geometry intensities lastScf"},
    {"realdata", "GAMESS/CN_ir.out",
     "atomCharges elements forces frames frequencies geometry intensities lastScf"},
    {"realdata", "MOPAC/co-.out",
     "elements forces frames frequencies geometry lastScf"},
    {"realdata", "MOPAC/h2o.out",
     "elements forces frames frequencies geometry lastScf"},
    {"realdata", "MOPAC/dvb_gopt.out",
     "elements forces frames frequencies geometry lastScf"},
    {"realdata", "MOPAC/h2o-force.out",
     "atomCharges elements forces frames frequencies geometry lastScf"},
    {"realdata", "MOPAC/9S3_uuu_Cs_cation_freq_PM7.out",
     "atomCharges elements forces frames frequencies geometry lastScf"},
    {"programs", "NWChem/NWChem7.0__C_bigbasis.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals"},
    {"programs", "NWChem/NWChem7.0__C_bigbasis_spherical.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals",
     {
      // One atom, whose shell charges run on to the next line ("  0.00  0.00  0.00  0.00"),
      // which the reference takes for a second atom.
      {"    1 C    6     6.00   1.99 -0.03  0.44  1.13  0.48  0.00 -0.00  0.00  0.00  0.18  0.55  0.83  0.43  0.00 -0.00  0.00  0.02  0.00 -0.00  0.00  0.00 -0.00  0.00  0.00  0.00",
       R"([{"op": "replace", "path": "/charges/mulliken", "value": [0.0]}, {"op": "replace", "path": "/atomCharges", "value": [0.0]}])"}}},
    {"programs", "NWChem/NWChem7.0__Trp_polar.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals"},
    {"programs", "NWChem/NWChem7.0__dvb_bomd_ks.out",
     "elements energy frameEnergies frames geometry gradients"},
    {"programs", "NWChem/NWChem7.0__dvb_dispersion_bp86_d3zero.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals"},
    {"programs", "NWChem/NWChem7.0__dvb_gopt_hf.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals"},
    {"programs", "NWChem/NWChem7.0__dvb_gopt_ks.out",
     "charge elements energy frames geometry gradients multiplicity orbitals"},
    {"programs", "NWChem/NWChem7.0__dvb_ir.out",
     "charge displacements elements energy frames frequencies geometry gradients intensities multiplicity orbitals"},
    {"programs", "NWChem/NWChem7.0__dvb_sp_hf.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals"},
    {"programs", "NWChem/NWChem7.0__dvb_sp_hf_overlaps.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals"},
    {"programs", "NWChem/NWChem7.0__dvb_sp_ks.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals"},
    {"programs", "NWChem/NWChem7.0__dvb_sp_ks_overlaps.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals"},
    {"programs", "NWChem/NWChem7.0__dvb_td.out",
     "charge elements energy frames geometry gradients multiplicity orbitals"},
    {"programs", "NWChem/NWChem7.0__dvb_un_sp_ks.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals"},
    {"programs", "NWChem/NWChem7.0__water_ccsd(t).out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals",
     {
      // A correlated job: the frame's energy is the file's final total energy, where the
      // reference gives only the SCF energy.
      {"CCSD(T) total energy / hartree       =       -75.017834858913247",
       R"([{"op": "replace", "path": "/energy", "value": -75.017834858913247}])"}}},
    {"programs", "NWChem/NWChem7.0__water_mp2.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals",
     {
      // A correlated job: the frame's energy is the file's final total energy, where the
      // reference gives only the SCF energy.
      {"Total MP2 energy           -75.002378700325",
       R"([{"op": "replace", "path": "/energy", "value": -75.002378700325}])"}}},
    {"programs", "ORCA/ORCA5.0__Trp_polar.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals"},
    {"programs", "ORCA/ORCA5.0__dvb_adc2.log",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals",
     {
      // A correlated or excited-state job: ORCA's final single point energy is that of the
      // method or of the state followed, where the reference gives only the SCF energy.
      {"FINAL SINGLE POINT ENERGY      -380.165181782355",
       R"([{"op": "replace", "path": "/energy", "value": -380.165181782355}])"}}},
    {"programs", "ORCA/ORCA5.0__dvb_coupling_nmr.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals"},
    {"programs", "ORCA/ORCA5.0__dvb_dispersion_bp86_d3zero.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals"},
    {"programs", "ORCA/ORCA5.0__dvb_eom_ccsd.log",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals",
     {
      // A correlated or excited-state job: ORCA's final single point energy is that of the
      // method or of the state followed, where the reference gives only the SCF energy.
      {"FINAL SINGLE POINT ENERGY      -380.299313718151",
       R"([{"op": "replace", "path": "/energy", "value": -380.299313718151}])"}}},
    {"programs", "ORCA/ORCA5.0__dvb_gopt.out",
     "atomCharges charge charges elements energy frameEnergies frames geometry gradients multiplicity orbitals"},
    {"programs", "ORCA/ORCA5.0__dvb_ir.out",
     "atomCharges charge charges displacements elements energy frames frequencies geometry gradients intensities multiplicity orbitals"},
    {"programs", "ORCA/ORCA5.0__dvb_nmr.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals"},
    {"programs", "ORCA/ORCA5.0__dvb_perf.log",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals"},
    {"programs", "ORCA/ORCA5.0__dvb_pno_eom_ccsd.log",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals",
     {
      // A correlated or excited-state job: ORCA's final single point energy is that of the
      // method or of the state followed, where the reference gives only the SCF energy.
      {"FINAL SINGLE POINT ENERGY      -380.298927427435",
       R"([{"op": "replace", "path": "/energy", "value": -380.298927427435}])"}}},
    {"programs", "ORCA/ORCA5.0__dvb_raman.out",
     "atomCharges charge charges displacements elements energy frames frequencies geometry gradients intensities multiplicity orbitals"},
    {"programs", "ORCA/ORCA5.0__dvb_rocis.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals",
     {
      // A correlated or excited-state job: ORCA's final single point energy is that of the
      // method or of the state followed, where the reference gives only the SCF energy.
      {"FINAL SINGLE POINT ENERGY      -379.736044285855",
       R"([{"op": "replace", "path": "/energy", "value": -379.736044285855}])"}}},
    {"programs", "ORCA/ORCA5.0__dvb_scan_unrelaxed.out",
     "atomCharges charge charges elements energy frameEnergies frames geometry gradients multiplicity orbitals"},
    {"programs", "ORCA/ORCA5.0__dvb_sp.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals"},
    {"programs", "ORCA/ORCA5.0__dvb_sp_un.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals"},
    {"programs", "ORCA/ORCA5.0__dvb_steom_ccsd.log",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals",
     {
      // A correlated or excited-state job: ORCA's final single point energy is that of the
      // method or of the state followed, where the reference gives only the SCF energy.
      {"FINAL SINGLE POINT ENERGY      -380.328007146120",
       R"([{"op": "replace", "path": "/energy", "value": -380.328007146120}])"}}},
    {"programs", "ORCA/ORCA5.0__dvb_steom_dlpno_ccsd.log",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals",
     {
      // A correlated or excited-state job: ORCA's final single point energy is that of the
      // method or of the state followed, where the reference gives only the SCF energy.
      {"FINAL SINGLE POINT ENERGY      -380.329345972978",
       R"([{"op": "replace", "path": "/energy", "value": -380.329345972978}])"}}},
    {"programs", "ORCA/ORCA5.0__dvb_td.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals",
     {
      // A correlated or excited-state job: ORCA's final single point energy is that of the
      // method or of the state followed, where the reference gives only the SCF energy.
      {"FINAL SINGLE POINT ENERGY      -381.858426608871",
       R"([{"op": "replace", "path": "/energy", "value": -381.858426608871}])"}}},
    {"programs", "ORCA/ORCA5.0__water_ccsd.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals",
     {
      // A correlated or excited-state job: ORCA's final single point energy is that of the
      // method or of the state followed, where the reference gives only the SCF energy.
      {"FINAL SINGLE POINT ENERGY       -75.013487813649",
       R"([{"op": "replace", "path": "/energy", "value": -75.013487813649}])"}}},
    {"programs", "ORCA/ORCA5.0__water_ccsd_t.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals",
     {
      // A correlated or excited-state job: ORCA's final single point energy is that of the
      // method or of the state followed, where the reference gives only the SCF energy.
      {"FINAL SINGLE POINT ENERGY       -75.013556309601",
       R"([{"op": "replace", "path": "/energy", "value": -75.013556309601}])"}}},
    {"programs", "ORCA/ORCA5.0__water_hf_solvent_cpcm.log",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals"},
    {"programs", "ORCA/ORCA5.0__water_hf_solvent_cpcm_cosmo.log",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals"},
    {"programs", "ORCA/ORCA5.0__water_hf_solvent_smd.log",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals"},
    {"programs", "ORCA/ORCA5.0__water_mp2.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals",
     {
      // A correlated or excited-state job: ORCA's final single point energy is that of the
      // method or of the state followed, where the reference gives only the SCF energy.
      {"FINAL SINGLE POINT ENERGY       -74.999373814715",
       R"([{"op": "replace", "path": "/energy", "value": -74.999373814715}])"}}},
    {"programs", "ORCA/ORCA5.0__water_mp3.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals",
     {
      // A correlated or excited-state job: ORCA's final single point energy is that of the
      // method or of the state followed, where the reference gives only the SCF energy.
      {"FINAL SINGLE POINT ENERGY       -75.009120633869",
       R"([{"op": "replace", "path": "/energy", "value": -75.009120633869}])"}}},
    {"programs", "Psi4/Psi4-1.3.1__C_bigbasis.out",
     "charge elements energy frames geometry gradients multiplicity orbitals"},
    {"programs", "Psi4/Psi4-1.3.1__dvb_dispersion_bp86_d3zero.out",
     "charge elements energy frames geometry gradients multiplicity orbitals"},
    {"programs", "Psi4/Psi4-1.3.1__dvb_gopt_rhf.out",
     "charge elements energy frameEnergies frames geometry gradients multiplicity orbitals"},
    {"programs", "Psi4/Psi4-1.3.1__dvb_gopt_rks.out",
     "charge elements energy frameEnergies frames geometry gradients multiplicity orbitals"},
    {"programs", "Psi4/Psi4-1.3.1__dvb_ir_rhf.out",
     "charge displacements elements energy frames frequencies geometry gradients multiplicity orbitals",
     {
      // Frequencies by finite differences of gradients: the first gradient is the geometry's,
      // the 74 after it belong to displaced geometries that are no frames, yet the reference
      // takes the last of them for the geometry's.
      {"Number of geometries (including reference) is 74.",
       R"([])", gradientOfTheGeometryOnly}}},
    {"programs", "Psi4/Psi4-1.3.1__dvb_sp_rhf.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals"},
    {"programs", "Psi4/Psi4-1.3.1__dvb_sp_rks.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals"},
    {"programs", "Psi4/Psi4-1.3.1__dvb_sp_rohf.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals"},
    {"programs", "Psi4/Psi4-1.3.1__dvb_sp_uhf.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals"},
    {"programs", "Psi4/Psi4-1.3.1__dvb_sp_uks.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals"},
    {"programs", "Psi4/Psi4-1.3.1__water_ccsd(t).out",
     "charge elements energy frames geometry gradients multiplicity orbitals",
     {
      // A correlated job: the frame's energy is the file's final total energy, where the
      // reference gives only the SCF energy.
      {"* CCSD(T) total energy                  =  -75.017834880707767",
       R"([{"op": "replace", "path": "/energy", "value": -75.017834880707767}])"}}},
    {"programs", "Psi4/Psi4-1.3.1__water_ccsd.out",
     "charge elements energy frames geometry gradients multiplicity orbitals",
     {
      // A correlated job: the frame's energy is the file's final total energy, where the
      // reference gives only the SCF energy.
      {"* CCSD total energy                     =  -75.017758177654812",
       R"([{"op": "replace", "path": "/energy", "value": -75.017758177654812}])"}}},
    {"programs", "Psi4/Psi4-1.3.1__water_mp2.out",
     "charge elements energy frames geometry gradients multiplicity orbitals",
     {
      // A correlated job: the frame's energy is the file's final total energy, where the
      // reference gives only the SCF energy.
      {"Total Energy              =     -75.0024665893107141 [Eh]",
       R"([{"op": "replace", "path": "/energy", "value": -75.0024665893107141}])"}}},
    {"programs", "QChem/QChem5.4__C_bigbasis.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals"},
    {"programs", "QChem/QChem5.4__MoOCl4_sp.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals"},
    {"programs", "QChem/QChem5.4__Trp_polar.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals"},
    {"programs", "QChem/QChem5.4__dvb_bomd.out",
     "atomCharges charge charges elements energy frameEnergies frames geometry gradients multiplicity orbitals"},
    {"programs", "QChem/QChem5.4__dvb_dispersion_bp86_d3zero.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals"},
    {"programs", "QChem/QChem5.4__dvb_gopt.out",
     "atomCharges charge charges elements energy frameEnergies frames geometry gradients multiplicity orbitals"},
    {"programs", "QChem/QChem5.4__dvb_ir.out",
     "atomCharges charge charges displacements elements energy frames frequencies geometry gradients intensities multiplicity orbitals"},
    {"programs", "QChem/QChem5.4__dvb_raman.out",
     "atomCharges charge charges displacements elements energy frames frequencies geometry gradients intensities multiplicity orbitals",
     {
      // One "Standard Nuclear Orientation" is printed, followed by this energy; the 19 later SCF
      // energies and "Gradient of SCF Energy" tables of the finite-difference run belong to
      // displaced geometries that the file never prints, yet the reference takes the last of
      // them for the one geometry.
      {"Total energy in the final basis set =     -382.3003620945",
       R"([{"op": "replace", "path": "/energy", "value": -382.3003620945}, {"op": "replace", "path": "/gradients", "value": {"frames": 0}}])"}}},
    {"programs", "QChem/QChem5.4__dvb_sp.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals"},
    {"programs", "QChem/QChem5.4__dvb_sp_un.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals"},
    {"programs", "QChem/QChem5.4__dvb_td.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals"},
    {"programs", "QChem/QChem5.4__water_ccd.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals",
     {
      // A correlated job: the frame's energy is the file's final total energy, where the
      // reference gives only the SCF energy.
      {"CCD total energy          = -75.01737790",
       R"([{"op": "replace", "path": "/energy", "value": -75.01737790}])"}}},
    {"programs", "QChem/QChem5.4__water_ccsd(t).out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals",
     {
      // A correlated job: the frame's energy is the file's final total energy, where the
      // reference gives only the SCF energy.
      {"CCSD(T) total energy       = -75.01776030",
       R"([{"op": "replace", "path": "/energy", "value": -75.01776030}])"}}},
    {"programs", "QChem/QChem5.4__water_ccsd.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals",
     {
      // A correlated job: the frame's energy is the file's final total energy, where the
      // reference gives only the SCF energy.
      {"CCSD total energy          = -75.01768352",
       R"([{"op": "replace", "path": "/energy", "value": -75.01768352}])"}}},
    {"programs", "QChem/QChem5.4__water_cis.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals"},
    {"programs", "QChem/QChem5.4__water_ir.out",
     "atomCharges charge charges displacements elements energy frames frequencies geometry gradients intensities multiplicity orbitals"},
    {"programs", "QChem/QChem5.4__water_ir_anharm.out",
     "atomCharges charge charges displacements elements energy frames frequencies geometry gradients intensities multiplicity orbitals",
     {
      // The 50th geometry, printed before the last "VIBRATIONAL ANALYSIS", is the first one
      // again, whose energy this is; the reference lists 49 energies for 50 geometries, its last
      // one that of the displaced 49th geometry.
      {"Total energy in the final basis set =      -75.3178467153",
       R"([{"op": "replace", "path": "/energy", "value": -75.3178467153}])"}}},
    {"programs", "QChem/QChem5.4__water_mp2.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals",
     {
      // A correlated job: the frame's energy is the file's final total energy, where the
      // reference gives only the SCF energy.
      {"MP2         total energy =                   -75.00228214 au",
       R"([{"op": "replace", "path": "/energy", "value": -75.00228214}])"}}},
    {"programs", "QChem/QChem5.4__water_mp3.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals",
     {
      // A correlated job: the frame's energy is the file's final total energy, where the
      // reference gives only the SCF energy.
      {"MP3 energy                 = -75.01287923",
       R"([{"op": "replace", "path": "/energy", "value": -75.01287923}])"}}},
    {"programs", "QChem/QChem5.4__water_mp4.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals"},
    {"programs", "QChem/QChem5.4__water_mp4sdq.out",
     "atomCharges charge charges elements energy frames geometry gradients multiplicity orbitals"},
    {"programs", "XTB/XTB6.6.1__dvb_ir.out",
     "-charge frequencies intensities orbitals",
     {
      // xtb prints no coordinates for this run, only the name of its coordinate file: the
      // reference's geometry is that file's, and what belongs to atoms is not read without them.
      {"coordinate file            : dvb_ir.xyz",
       R"([{"op": "remove", "path": "/elements"}, {"op": "remove", "path": "/geometry"}, {"op": "remove", "path": "/frames"}, {"op": "remove", "path": "/energy"}, {"op": "remove", "path": "/atomCharges"}, {"op": "remove", "path": "/charges"}, {"op": "remove", "path": "/gradients"}])"},
      // The reference took the "Energy/eV" column for hartree: its value of level 1 of dvb_sp,
      // -474.474, is the file's "-17.4366" eV times 27.2114, so its values divided once more by
      // that factor are the eV column, to its four decimals. Its "homos" list also holds further
      // indices before the marked HOMO, its last entry.
      {"25        2.0000           -0.3738782             -10.1737 (HOMO)",
       R"([])", orbitalsInElectronVolts}}},
    {"programs", "XTB/XTB6.6.1__dvb_opt.out",
     "atomCharges -charge charges elements energy frames geometry gradients orbitals",
     {
      // The reference took the "Energy/eV" column for hartree: its value of level 1 of dvb_sp,
      // -474.474, is the file's "-17.4366" eV times 27.2114, so its values divided once more by
      // that factor are the eV column, to its four decimals. Its "homos" list also holds further
      // indices before the marked HOMO, its last entry.
      {"25        2.0000           -0.3738783             -10.1737 (HOMO)",
       R"([])", orbitalsInElectronVolts}}},
    {"programs", "XTB/XTB6.6.1__dvb_sp.out",
     "-charge orbitals",
     {
      // xtb prints no coordinates for this run, only the name of its coordinate file: the
      // reference's geometry is that file's, and what belongs to atoms is not read without them.
      {"coordinate file            : dvb_sp.xyz",
       R"([{"op": "remove", "path": "/elements"}, {"op": "remove", "path": "/geometry"}, {"op": "remove", "path": "/frames"}, {"op": "remove", "path": "/energy"}, {"op": "remove", "path": "/atomCharges"}, {"op": "remove", "path": "/charges"}, {"op": "remove", "path": "/gradients"}])"},
      // The reference took the "Energy/eV" column for hartree: its value of level 1 of dvb_sp,
      // -474.474, is the file's "-17.4366" eV times 27.2114, so its values divided once more by
      // that factor are the eV column, to its four decimals. Its "homos" list also holds further
      // indices before the marked HOMO, its last entry.
      {"25        2.0000           -0.3773170             -10.2673 (HOMO)",
       R"([])", orbitalsInElectronVolts}}},
    {"programs", "XTB/XTB6.6.1__g98.out",
     ""},
    {"programs", "XTB/XTB6.6.1__xtbopt.log",
     ""},
    {"orbitals", "GAMESS-US2018_dvb_sp.out",
     "orbitals orthonormality",
     {
      // The independent readers read no orbitals from this output, which prints them with its
      // basis (coefficients to six decimals): divinylbenzene, 35 doubly occupied orbitals.
      {"EIGENVECTORS",
       R"([{"op": "add", "path": "/orbitals", "value": {"coefficients": true, "homos": [34]}}, {"op": "add", "path": "/orthonormality", "value": 1e-4}])"}}},
    {"orbitals", "Gaussian09_dvb_sp.out",
     "orbitals orthonormality",
     {
      // The independent readers read no orbitals from this output, which prints them with its
      // basis (coefficients to five decimals): divinylbenzene, 35 doubly occupied orbitals.
      {"Molecular Orbital Coefficients:",
       R"([{"op": "add", "path": "/orbitals", "value": {"coefficients": true, "homos": [34]}}, {"op": "add", "path": "/orthonormality", "value": 1e-4}])"}}},
    {"orbitals", "Gaussian16_dvb_sp.fchk",
     "elements geometry nbasis orbitals orthonormality pointValues"},
    {"orbitals", "QChem5.4_dvb_sp.fchk",
     "elements geometry nbasis orbitals orthonormality pointValues"},
    {"orbitals", "ch3_hf_sto3g.fchk",
     "elements geometry nbasis orbitals orthonormality pointValues"},
    {"orbitals", "dvb_un_sp.fchk",
     "elements geometry nbasis orbitals orthonormality pointValues"},
    {"orbitals", "h2o.molden.input",
     "elements geometry nbasis orbitals orthonormality pointValues"},
    {"orbitals", "h2o_ccpvdz_cfour.molden",
     "elements geometry nbasis orbitals orthonormality"},
    {"orbitals", "h_donly_sph_cfour.molden",
     "elements geometry nbasis orbitals orthonormality pointValues"},
    {"orbitals", "h_fonly_cart_cfour.molden",
     "elements geometry nbasis orbitals orthonormality pointValues"},
    {"orbitals", "he_spdfgh_orbital.fchk",
     "elements geometry nbasis orbitals orthonormality pointValues"},
    {"orbitals", "li2.molden.input",
     "elements geometry nbasis orbitals orthonormality pointValues"},
    {"orbitals", "nh3_molden_cart.molden",
     "elements geometry nbasis orbitals orthonormality pointValues"},
    {"orbitals", "nh3_molden_pure.molden",
     "elements geometry nbasis orbitals orthonormality pointValues"},
    {"orbitals", "nh3_molpro2012.molden",
     "elements geometry nbasis orbitals orthonormality pointValues"},
    {"orbitals", "nh3_orca.molden",
     "elements geometry nbasis orbitals orthonormality pointValues"},
    {"orbitals", "nh3_psi4.molden",
     "elements geometry nbasis orbitals orthonormality pointValues"},
    {"orbitals", "nh3_psi4_1.0.molden",
     "elements geometry nbasis orbitals orthonormality pointValues"},
    {"orbitals", "nh3_turbomole.molden",
     "elements geometry nbasis orbitals orthonormality pointValues"},
    {"orbitals", "o2_cc_pvtz_pure.fchk",
     "elements geometry nbasis orbitals orthonormality pointValues"},
    {"orbitals", "peroxide_opt.fchk",
     "elements geometry nbasis orbitals orthonormality pointValues"},
    {"orbitals", "water_hfs_321g.fchk",
     "elements geometry nbasis orbitals orthonormality pointValues"},
    {"orbitals", "water_sto3g_hf_g03.fchk",
     "elements geometry nbasis orbitals orthonormality pointValues"},
};
// clang-format on

} // namespace realref
