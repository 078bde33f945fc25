// Frames of XYZ files: the energy a comment line carries, and writing frames as XYZ that
// reads back to the same numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "model/Molecule.h"
#include "readers/FormatDispatch.h"
#include "readers/structures/XyzFrames.h"
#include "readers/structures/XyzWriter.h"
#include "support/TempFile.h"

namespace {

// Frame's marker for a missing energy. The tests treat it as NaN, so they compare it through
// std::isnan, since NaN never equals itself under EXPECT_EQ.
const double none = Frame::none;

// Reads the file byte for byte in binary mode, so the exact-text checks below see line ends as
// they were written.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// energies.xyz holds nine three-atom frames, one for each comment form noted beside the table, and
// reading it makes the last frame the shown one.
TEST(XyzFrames, EnergyInEachCommentForm) {
    Molecule m;
    ASSERT_EQ(m.readXyz(std::string(TEST_DATA_DIR) + "/xyz/energies.xyz"), 0);
    struct Expected {
        double energy;
        EnergyUnit unit;
    };
    const Expected expected[] = {
        {-76.01, EnergyUnit::none},               // E -76.01
        {-76.02, EnergyUnit::hartree},            // E=-76.02 hartree
        {-2068.5, EnergyUnit::electronVolt},      // energy: ... eV
        {-47700.25, EnergyUnit::kcalPerMol},      // energy=... kcal/mol
        {-199600.5, EnergyUnit::kilojoulePerMol}, // Energy = ... kJ/mol
        {-76.06, EnergyUnit::none},               // energy= amid other key=value pairs
        {-76.07, EnergyUnit::hartree},            // Eh
        {-76.08, EnergyUnit::hartree},            // au
        {none, EnergyUnit::none},                 // Epot is no keyword of ours
    };
    ASSERT_EQ(m.frames.size(), std::size(expected));
    EXPECT_EQ(m.frameCount, 9);
    // The shown frame is the last index, 8 of 0 to 8.
    EXPECT_EQ(m.shownFrame, 8u);
    for (std::size_t k = 0; k < m.frames.size(); ++k) {
        SCOPED_TRACE(k);
        const Frame& frame = m.frames[k];
        if (std::isnan(expected[k].energy))
            EXPECT_TRUE(std::isnan(frame.energy));
        else
            EXPECT_EQ(frame.energy, expected[k].energy);
        EXPECT_EQ(frame.energyUnit, expected[k].unit);
        ASSERT_EQ(frame.positions.size(), 3u);
        // Each frame's first atom has its own z, from 0.117 up to 0.125, so a frame stored at the
        // wrong index fails here.
        const double firstZ[] = {0.117, 0.118, 0.119, 0.120, 0.121, 0.122, 0.123, 0.124, 0.125};
        EXPECT_EQ(frame.positions[0].z, firstZ[k]);
    }
    // `atoms` holds the shown last frame's coordinates, so its first z is 0.125.
    EXPECT_EQ(m.atoms[0].z, 0.125); // the last frame
    // Comment energies go only into the frames, and lastEnergy stays 0.0.
    EXPECT_EQ(m.lastEnergy, 0.0);
}

// Calls the comment parser directly. A keyword counts only as a whole word followed by a number,
// and unit words match in any case. An unknown unit keeps the number but gives no unit. ORCA
// trajectory comments yield hartree without any unit word, even when the job is named E.
TEST(XyzFrames, CommentEnergyEdgeCases) {
    struct Case {
        const char* comment;
        double energy; // NaN: none found
        EnergyUnit unit;
    };
    const Case cases[] = {
        {"E3 is a label, not an energy", none, EnergyUnit::none},
        {"SE = 4", none, EnergyUnit::none}, // E inside a word
        {"Energy5", none, EnergyUnit::none},
        {"energy = words", none, EnergyUnit::none},
        {"E = -1.5e-3 HARTREE", -1.5e-3, EnergyUnit::hartree},
        {"ENERGY:12 a.u.", 12.0, EnergyUnit::hartree},
        {"energy=-3.25 eV, step 4", -3.25, EnergyUnit::electronVolt},
        {"E=7 furlongs", 7.0, EnergyUnit::none},
        // ORCA's trajectory comments carry hartree without a unit word; a job may be named E.
        {"Coordinates from ORCA-job dvb_gopt E -382.055108639488", -382.055108639488,
         EnergyUnit::hartree},
        {"Coordinates from ORCA-job E E -1.5", -1.5, EnergyUnit::hartree},
        {"Coordinates from ORCA-job water", none, EnergyUnit::none},
        {"", none, EnergyUnit::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comment);
        // Starting from none means a case that finds nothing leaves the outputs unset; they are
        // checked only when something is found.
        double energy = none;
        EnergyUnit unit = EnergyUnit::none;
        const bool found = xyz::commentEnergy(c.comment, energy, unit);
        // A NaN expected energy means the parser must report that it found no energy.
        EXPECT_EQ(found, !std::isnan(c.energy));
        if (found) {
            EXPECT_EQ(energy, c.energy);
            EXPECT_EQ(unit, c.unit);
        }
    }
}

// Through the dispatcher, a one-frame XYZ file and a MOL file each become exactly one frame.
TEST(XyzFrames, MolAndSingleFrameFilesHoldOneFrame) {
    const TempFile xyzFile("one.xyz", "2\n\nH 0 0 0\nH 0 0 0.74\n");
    const OpenedFile opened = openMoleculeFile(xyzFile.path());
    ASSERT_EQ(opened.molecule->frames.size(), 1u);
    EXPECT_EQ(opened.molecule->frames[0].positions[1].z, 0.74);
    // An empty comment line gives the frame no energy.
    EXPECT_TRUE(std::isnan(opened.molecule->frames[0].energy));

    const TempFile molFile("one.mol", "2 ATOMS 1 BONDS 0 CHARGES\n"
                                      "1 C 0.0 0.0 0.0 0\n2 O 0.0 0.0 1.2 0\n"
                                      "1 1 2 DOUBLE\n");
    const OpenedFile mol = openMoleculeFile(molFile.path());
    ASSERT_EQ(mol.molecule->frames.size(), 1u);
    EXPECT_EQ(mol.molecule->frameCount, 1);
    // The expected z is 1.2 rounded to float and widened back. The MOL path holds coordinates in
    // single precision, so 1.2 itself would not match.
    EXPECT_EQ(mol.molecule->frames[0].positions[1].z, static_cast<double>(1.2f));
}

// Numbers that need all 17 digits, tiny and huge ones: written, read back, equal.
TEST(XyzWriter, AllFramesRoundTrip) {
    Molecule m;
    m.atoms.resize(2);
    m.atoms[0].atomicNumber = 8;
    m.atoms[1].atomicNumber = 17;
    m.hasGeometry = 1;
    // These values stress the number printer. 0.1 + 0.2 needs all 17 digits (0.30000000000000004),
    // -1e-300 and 5e-324 are tiny, and 123456789.12345678 is large with many digits.
    const double awkward[] = {0.1 + 0.2, -1e-300, 123456789.12345678, 1.0 / 3.0, -0.0, 5e-324};
    const EnergyUnit units[] = {EnergyUnit::hartree, EnergyUnit::kcalPerMol,
                                EnergyUnit::kilojoulePerMol, EnergyUnit::electronVolt,
                                EnergyUnit::none};
    for (std::size_t k = 0; k < 6; ++k) {
        Frame frame;
        // The indices shift by one per frame, so over the six frames each value lands in x, y and
        // z.
        frame.positions = {{awkward[k], awkward[(k + 1) % 6], awkward[(k + 2) % 6]},
                           {-awkward[(k + 3) % 6], 2.0, 3.0}};
        // Frame 5 keeps Frame's default energy and unit. This checks that a frame without an
        // energy also writes and reads back without one.
        if (k < 5) {
            // For k = 0 this is -76 - 0.30000000000000004, which the first frame's comment writes
            // as -76.3, as the text check at the end expects.
            frame.energy = -76.0 - awkward[k];
            frame.energyUnit = units[k];
        }
        m.frames.push_back(frame);
    }
    // The last frame is the shown one, yet XyzFrames::all must still write all six frames in
    // order.
    m.showFrame(5);

    // This TempFile only supplies a temporary folder; the output file is created beside it under
    // its own name.
    const TempFile folder("unused", "");
    const std::string path =
        (std::filesystem::path(folder.path()).parent_path() / "frames.xyz").string();
    // An empty string means success; a failed write returns a message instead.
    ASSERT_EQ(writeXyz(m, path, XyzFrames::all), "");
    Molecule back;
    ASSERT_EQ(back.readXyz(path), 0);
    ASSERT_EQ(back.frames.size(), m.frames.size());
    EXPECT_EQ(back.atoms[0].atomicNumber, 8);
    EXPECT_EQ(back.atoms[1].atomicNumber, 17);
    for (std::size_t k = 0; k < m.frames.size(); ++k) {
        SCOPED_TRACE(k);
        const Frame& a = m.frames[k];
        const Frame& b = back.frames[k];
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(b.positions[i].x, a.positions[i].x);
            EXPECT_EQ(b.positions[i].y, a.positions[i].y);
            EXPECT_EQ(b.positions[i].z, a.positions[i].z);
        }
        if (std::isnan(a.energy)) {
            EXPECT_TRUE(std::isnan(b.energy));
        } else {
            EXPECT_EQ(b.energy, a.energy);
        }
        EXPECT_EQ(b.energyUnit, a.energyUnit);
    }
    const std::string text = fileText(path);
    // rfind at position 0 is a starts-with check. The text must begin with count 2, the energy
    // with its unit word, then O for atomic number 8 with the shortest digits that read back
    // exactly.
    EXPECT_EQ(text.rfind("2\nenergy=-76.3 hartree\nO 0.30000000000000004 -1e-300 ", 0), 0u) << text;
    // Frame 2 carries kJ/mol, so that unit word must appear in the file.
    EXPECT_NE(text.find(" kJ/mol\n"), std::string::npos);
}

// The shown frame is what `atoms` holds (turned as the user turned it), with its energy.
TEST(XyzWriter, ShownFrameRoundTrip) {
    // Two frames with energies in eV, whose second H atoms differ only in z.
    const TempFile source("two.xyz", "2\nenergy=-1.5 eV\nH 0 0 0\nH 0 0 0.74\n"
                                     "2\nenergy=-1.25 eV\nH 0 0 0\nH 0 0 0.75\n");
    Molecule m;
    ASSERT_EQ(m.readXyz(source.path()), 0);
    m.showFrame(0);
    // Because atom 1 is moved after frame 0 is shown, the shown-frame output must take its
    // positions from `atoms` (x = 0.5). It must still carry frame 0's energy, not frame 0's stored
    // positions.
    m.atoms[1].x = 0.5; // moved after showing it

    const std::string path =
        (std::filesystem::path(source.path()).parent_path() / "shown.xyz").string();
    ASSERT_EQ(writeXyz(m, path, XyzFrames::shown), "");
    // Whole numbers are written without decimals, as they were in the source.
    EXPECT_EQ(fileText(path), "2\nenergy=-1.5 eV\nH 0 0 0\nH 0.5 0 0.74\n");
}

TEST(XyzWriter, FailedWriteLeavesNoFile) {
    const TempFile source("water.xyz", "3\n\nO 0 0 0\nH 0 0 1\nH 0 1 0\n");
    Molecule m;
    ASSERT_EQ(m.readXyz(source.path()), 0);
    const std::filesystem::path folder = std::filesystem::path(source.path()).parent_path();

    const std::string missing = (folder / "no such folder" / "out.xyz").string();
    const std::string error = writeXyz(m, missing, XyzFrames::all);
    // The message starts with the target path, followed by the system's reason after the colon.
    EXPECT_EQ(error.rfind("Could not write '" + missing + "': ", 0), 0u) << error;

    // The target is a folder: the rename fails, and neither it nor a temporary file stays.
    const std::filesystem::path blocked = folder / "blocked.xyz";
    // A folder with something inside, at the target path, cannot be replaced by the new file.
    std::filesystem::create_directories(blocked / "inside");
    EXPECT_NE(writeXyz(m, blocked.string(), XyzFrames::all), "");
    // The folder and its contents survive the failed write.
    EXPECT_TRUE(std::filesystem::is_directory(blocked / "inside"));
    // Counting the folder's entries catches any temporary file left behind by the failure.
    std::size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 2u); // water.xyz and the folder, nothing half-written

    // Writing over an existing file replaces it whole.
    ASSERT_EQ(writeXyz(m, source.path(), XyzFrames::shown), "");
    Molecule back;
    ASSERT_EQ(back.readXyz(source.path()), 0);
    // Reading back three atoms shows that the shown-frame output replaced the earlier file.
    EXPECT_EQ(back.atoms.size(), 3u);
}

// An ORCA optimisation's trajectory (NAME_trj.xyz): each frame's energy in hartree.
TEST(XyzFrames, OrcaTrajectoryEnergies) {
    Molecule m;
    // A successful read lowers bondsOff to 0, as the dispatch test checks, so it starts at 1 here.
    int bondsOff = 1;
    // A result of 1 means the file was recognised and read.
    ASSERT_EQ(readMoleculeFile(m, std::string(TEST_DATA_DIR) + "/xyz/orca_trj.xyz", bondsOff), 1);
    ASSERT_EQ(m.frames.size(), 2u);
    EXPECT_EQ(m.frames[0].energy, -76.31);
    EXPECT_EQ(m.frames[1].energy, -76.32);
    for (const Frame& frame : m.frames)
        EXPECT_EQ(frame.energyUnit, EnergyUnit::hartree);
    // `atoms` holds the last frame's geometry.
    EXPECT_EQ(m.atoms[2].z, -0.29);
}

} // namespace
