// The JSON line of quilleron-inspect. The arrays that grow with the molecule (atoms, bonds,
// forces, frame energies, frame positions) are written straight into the output buffer, a
// number at a time; the small members go through nlohmann-json values. Both give the same
// text.
#include "tools/InspectJson.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "model/Orbitals.h"
#include "model/SummaryLines.h"
#include "model/Vibrations.h"
#include "semiempirical/HarmonicFrequencies.h"
#include "semiempirical/Mindo3Calculator.h"
#include "semiempirical/Optimiser.h"

namespace {
// Written out at 64 KiB: the buffer is zeroed when made, and each page of a larger one that
// most outputs never fill cost a page fault.
constexpr std::size_t outputBufferSize = 1 << 16;
} // namespace

// The buffer is made once at its full 64 KiB; text, number, integer and character fill it from
// used_, and flush hands the filled part to file_.
JsonOutput::JsonOutput(std::FILE* file) : file_(file), buffer_(outputBufferSize) {}

// If the buffer lacks room, flush empties it first, so any string no longer than the buffer then
// fits from offset zero. For example, with 65530 bytes used, a 10-byte string forces a flush and
// lands at 0. A string longer than the whole buffer is written straight to the file after the
// flush, so the output keeps its order.
void JsonOutput::text(std::string_view s) {
    if (buffer_.size() - used_ < s.size()) {
        flush();
        if (s.size() > buffer_.size()) {
            std::fwrite(s.data(), 1, s.size(), file_);
            return;
        }
    }
    std::copy(s.begin(), s.end(), buffer_.data() + used_);
    used_ += s.size();
}

void JsonOutput::number(double value) {
    // JSON has no NaN or infinity, so any non-finite value becomes null rather than text a parser
    // would reject.
    if (!std::isfinite(value)) {
        text("null");
        return;
    }
    // The routine nlohmann-json's dump formats doubles with (Grisu2, then %g-like layout
    // with ".0" on whole numbers), called without building a json value: the same text.
    // 32 bytes hold its longest result, 17 digits with sign, point and exponent.
    char* start = room(32);
    // The bytes added are the distance from start to the end pointer that to_chars returns;
    // nothing is terminated or padded.
    used_ += static_cast<std::size_t>(nlohmann::detail::to_chars(start, start + 32, value) - start);
}

void JsonOutput::integer(long long value) {
    // 24 bytes cover the longest long long, which is 19 digits plus a sign.
    char* start = room(24);
    // std::to_chars cannot fail here because the 24-byte room always fits, so only .ptr is read.
    used_ += static_cast<std::size_t>(std::to_chars(start, start + 24, value).ptr - start);
}

// Calling this with nothing buffered writes nothing. used_ is reset in either case, so the next
// text starts at the front of the buffer.
void JsonOutput::flush() {
    if (used_ > 0)
        std::fwrite(buffer_.data(), 1, used_, file_);
    used_ = 0;
}

void JsonOutput::value(const nlohmann::ordered_json& v) {
    // The dump is compact, with no indentation, and non-ASCII characters stay as they are. Invalid
    // UTF-8 is replaced with U+FFFD instead of throwing, so a bad byte in a file's string cannot
    // abort the whole line.
    text(v.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

void ObjectWriter::member(const char* key, const json& value) {
    // first_ is handed to key with each member, so the writer's own state decides what comes
    // before this key.
    out_.key(key, first_);
    out_.value(value);
}

namespace {

// What the viewer shows of one mode beyond what the file prints: its number, whether the
// program takes it as a translation or rotation, and its intensity in the shown unit.
void addModeDetails(nlohmann::ordered_json& record, const VibrationMode& mode,
                    double shownIntensity) {
    record["number"] = mode.number;
    record["translationOrRotation"] = mode.translationOrRotation;
    // The key keeps this name whatever the unit; intensityUnit, from the mode's intensityKind,
    // says which unit shownIntensity is in.
    record["intensityKmPerMol"] = shownIntensity;
    record["intensityUnit"] = intensityUnitLabel(mode.intensityKind);
}

// What the file says about its run, each key only where the file gives it (never a zero for
// what it does not print), with the values worked out from the document.
nlohmann::ordered_json summaryOf(const std::string& file, const Molecule& m) {
    using json = nlohmann::ordered_json;
    // Only the presence of each value is tested, never its size: a printed charge of 0 is still
    // written, while an absent one leaves no key.
    const FileSummary& s = m.summary;
    json summary = json::object();
    summary["file"] = file;
    if (!m.program.empty())
        summary["program"] = m.program;
    if (!m.programVersion.empty())
        summary["programVersion"] = m.programVersion;
    if (!s.jobTypes.empty())
        summary["jobTypes"] = s.jobTypes;
    if (!s.method.empty())
        summary["method"] = s.method;
    if (!s.basis.empty())
        summary["basis"] = s.basis;
    if (s.charge)
        summary["charge"] = *s.charge;
    if (s.multiplicity)
        summary["multiplicity"] = *s.multiplicity;
    // formula, atoms and frames appear only when there are atoms, so an empty document gives none
    // of the three.
    if (!m.atoms.empty()) {
        summary["formula"] = hillFormula(m.atoms);
        summary["atoms"] = m.atoms.size();
        // Parsed frames count when there are any; otherwise frameCount is used, clamped at zero so
        // that a negative count does not wrap to a huge size_t. For example, frameCount -1 with no
        // frames gives 0.
        summary["frames"] = m.frames.empty() ? static_cast<std::size_t>(std::max(m.frameCount, 0))
                                             : m.frames.size();
    }
    if (s.finalEnergy)
        summary["finalEnergy"] = {{"value", s.finalEnergy->value},
                                  {"unit", s.finalEnergy->unit},
                                  {"label", s.finalEnergy->label}};
    if (const auto progress = optimisationProgress(m))
        summary["optimisation"] = {{"converged", progress->converged}, {"steps", progress->steps}};
    if (const auto imaginary = imaginaryModes(m)) {
        json record{{"count", imaginary->count}};
        if (imaginary->lowest)
            record["lowest"] = *imaginary->lowest;
        summary["imaginaryFrequencies"] = record;
    }
    if (s.zeroPointCorrection)
        summary["zeroPointCorrection"] = *s.zeroPointCorrection;
    json thermochemistry = json::object();
    // Each row pairs a key with a pointer to its optional, so one loop covers all seven. The row
    // order is the key order in the ordered_json output.
    const std::pair<const char*, const std::optional<double>*> rows[] = {
        {"thermalEnergyCorrection", &s.thermalEnergyCorrection},
        {"enthalpyCorrection", &s.enthalpyCorrection},
        {"gibbsCorrection", &s.gibbsCorrection},
        {"enthalpy", &s.enthalpy},
        {"freeEnergy", &s.freeEnergy},
        {"temperature", &s.temperature},
        {"pressure", &s.pressure},
    };
    for (const auto& [key, value] : rows)
        if (*value)
            thermochemistry[key] = **value;
    // The thermochemistry object is left out entirely when no row was present, rather than written
    // as {}.
    if (!thermochemistry.empty())
        summary["thermochemistry"] = thermochemistry;
    if (s.dipoleDebye)
        summary["dipole"] = *s.dipoleDebye;
    return summary;
}

// A crystal's cell: edge lengths (angstrom), angles (degrees) and the vectors themselves.
nlohmann::ordered_json cellOf(const std::vector<std::array<double, 3>>& v) {
    // Only v[0], v[1] and v[2] are read; the caller passes exactly three vectors.
    const auto dot = [](const std::array<double, 3>& p, const std::array<double, 3>& q) {
        return p[0] * q[0] + p[1] * q[1] + p[2] * q[2];
    };
    const double a = std::sqrt(dot(v[0], v[0])), b = std::sqrt(dot(v[1], v[1])),
                 c = std::sqrt(dot(v[2], v[2]));
    const auto angle = [&dot](const std::array<double, 3>& p, const std::array<double, 3>& q,
                              double lengths) {
        // The cosine is clamped to [-1, 1] because rounding can push it just past 1 for parallel
        // vectors, where acos would give NaN. A zero-length edge gives an angle of 0. For example,
        // v0 = (2,0,0) and v1 = (0,3,0) give a dot of 0 over a*b = 6, so gamma = acos(0) = 90
        // degrees.
        return lengths > 0 ? std::acos(std::clamp(dot(p, q) / lengths, -1.0, 1.0)) * 180.0 /
                                 3.14159265358979323846
                           : 0.0;
    };
    return {{"a", a},
            {"b", b},
            {"c", c},
            {"alpha", angle(v[1], v[2], b * c)},
            {"beta", angle(v[0], v[2], a * c)},
            {"gamma", angle(v[0], v[1], a * b)},
            {"vectors", v}};
}

void describe(ObjectWriter& out, const std::string& file, const Molecule& m, int dispatch) {
    using json = nlohmann::ordered_json;
    // The members are written in this fixed order straight into the output. The records calls
    // stream each element number by number, while the array calls build one small json value per
    // element.
    out.member("file", file);
    out.member("dispatch", dispatch);
    if (!m.program.empty())
        out.member("program", m.program);
    if (!m.programVersion.empty())
        out.member("programVersion", m.programVersion);
    out.member("frameCount", m.frameCount);
    out.member("hasGeometry", m.hasGeometry);
    out.member("bondsFromFile", m.bondsFromFile);
    out.records("atoms", m.atoms.size(), [&m](JsonOutput& o, std::size_t i) {
        const Atom& a = m.atoms[i];
        NumberRecord(o)
            .field("atomicNumber", a.atomicNumber)
            .field("x", a.x)
            .field("y", a.y)
            .field("z", a.z)
            .field("charge", a.charge)
            .end();
    });
    out.records("bonds", m.bonds.size(), [&m](JsonOutput& o, std::size_t i) {
        const Bond& b = m.bonds[i];
        NumberRecord(o)
            .field("atomA", b.atomA)
            .field("atomB", b.atomB)
            .field("radius", b.radius)
            .end();
    });
    out.member("lastEnergy", m.lastEnergy);
    out.member("convergenceFlags", m.convergenceFlags);
    // scanPointCount, clamped at zero, sets how many points are read, so scanPoints must hold at
    // least that many.
    out.array("scanPoints", static_cast<std::size_t>(std::max(m.scanPointCount, 0)),
              [&m](std::size_t i) {
                  const ScanPoint& p = m.scanPoints[i];
                  return json{{"value", p.value}, {"energy", p.energy}};
              });
    out.array("graphRows", static_cast<std::size_t>(std::max(m.graphRowCount, 0)),
              [&m](std::size_t i) {
                  const auto& row = m.graphRows[i];
                  // Only the first 17 values of each row are written, so every row must have at
                  // least 17.
                  return json(std::vector<double>(row.begin(), row.begin() + 17));
              });
    out.member("hasVibrations", m.hasVibrations);
    // The shown intensities are worked out once for all modes; a mode whose index is past their
    // end gets no number, unit or translation flag.
    const std::vector<double> shown = shownIntensities(m.modes);
    out.array("modes", m.modes.size(), [&m, &shown](std::size_t i) {
        const VibrationMode& mode = m.modes[i];
        json displacements = json::array();
        for (const Atom& d : mode.displacements)
            displacements.push_back({d.x, d.y, d.z});
        json record{{"imaginary", mode.imaginary},
                    {"frequency", mode.frequency},
                    {"intensity", mode.intensity},
                    {"displacements", displacements}};
        if (i < shown.size())
            addModeDetails(record, mode, shown[i]);
        return record;
    });
    if (!m.chargeTables.empty()) {
        json charges = json::object();
        for (const ChargeTable& table : m.chargeTables)
            charges[table.kind] = table.values;
        out.member("charges", charges);
    }
    out.member("summary", summaryOf(file, m));
    // Three vectors give a full cell with lengths and angles. One or two are written as a bare
    // list, since a, b, c and the angles need all three.
    if (m.latticeVectors.size() == 3)
        out.member("cell", cellOf(m.latticeVectors));
    else if (!m.latticeVectors.empty())
        out.member("cell", m.latticeVectors); // a chain's or a slab's vectors: no a, b, c
    if (!m.spaceGroup.empty())
        out.member("spaceGroup", m.spaceGroup);
    out.member("records",
               m.records.empty() ? std::size_t{m.hasGeometry ? 1u : 0u} : m.records.size());
    if (!m.title.empty())
        out.member("title", m.title);
    if (!m.dataItems.empty()) {
        json items = json::array();
        for (const auto& [name, value] : m.dataItems)
            items.push_back({{"name", name}, {"value", value}});
        out.member("data", items);
    }
    out.member("hasForces", m.hasForces);
    out.records("forces", m.forces.size(), [&m](JsonOutput& o, std::size_t i) {
        const AtomForce& f = m.forces[i];
        NumberRecord(o)
            .field("atomicNumber", f.atomicNumber)
            .field("x", f.x)
            .field("y", f.y)
            .field("z", f.z)
            .end();
    });
}

// A number the file may not give (NaN inside the document) as a number or null.
nlohmann::ordered_json numberOrNull(double value) {
    // A default-constructed ordered_json is null, so a NaN the file never gave shows as null
    // rather than a number.
    return std::isnan(value) ? nlohmann::ordered_json() : nlohmann::ordered_json(value);
}

// One energy per frame, in file order.
void addFrameEnergies(ObjectWriter& out, const Molecule& m) {
    // Each energy goes through number, which writes a non-finite value as null, as numberOrNull
    // does for the frame records.
    out.records("frameEnergies", m.frames.size(),
                [&m](JsonOutput& o, std::size_t i) { o.number(m.frames[i].energy); });
}

// Every frame with what the file prints for it; a frame's positions are as many as the
// atoms, so they are written a number at a time.
void addFrames(ObjectWriter& out, const Molecule& m) {
    using json = nlohmann::ordered_json;
    // An empty coordinate name is written as null, not as an empty string.
    out.member("scanCoordinate", m.scanCoordinate.empty() ? json() : json(m.scanCoordinate));
    out.records("frames", m.frames.size(), [&m](JsonOutput& o, std::size_t i) {
        const Frame& frame = m.frames[i];
        json convergence = json::array();
        for (const ConvergenceCriterion& c : frame.convergence)
            convergence.push_back({{"name", c.name.str()},
                                   {"value", numberOrNull(c.value)},
                                   {"threshold", numberOrNull(c.threshold)},
                                   {"converged", c.converged}});
        const char* unit = energyUnitText(frame.energyUnit);
        // The record writes into the same JsonOutput as the enclosing array, so nested objects
        // need no buffer of their own.
        ObjectWriter record(o);
        record.member("energy", numberOrNull(frame.energy));
        // energyUnitText gives a C string; an empty one, tested by its first character, means no
        // unit and is written as null.
        record.member("energyUnit", *unit ? json(unit) : json());
        record.member("convergence", convergence);
        record.member("scanValue", numberOrNull(frame.scanValue));
        record.member("jobStep", frame.jobStep);
        record.records("atoms", frame.positions.size(), [&frame](JsonOutput& p, std::size_t k) {
            const Position& position = frame.positions[k];
            // Each position is a three-number array written character by character, avoiding a
            // json value per atom across every frame.
            p.character('[');
            p.number(position.x);
            p.character(',');
            p.number(position.y);
            p.character(',');
            p.number(position.z);
            p.character(']');
        });
    });
}

// Adds the MINDO/3 results that the options ask for; the engine works on its own copies.
void addMindo3(ObjectWriter& out, const Molecule& m, const InspectOptions& options) {
    using json = nlohmann::ordered_json;
    const bool heat = options.heat, gradient = options.gradient;
    // The charge and the debug setting are set before Mindo3Error runs, so its check sees them.
    Mindo3Calculator calculator(m.atoms);
    calculator.charge = options.settings.charge;
    calculator.writeDebugFile = options.settings.writeDebugFile;
    const std::string error = calculator.Mindo3Error();
    // When the setup is refused, each requested key carries the same error and nothing is
    // calculated.
    if (!error.empty()) {
        if (heat)
            out.member("mindo3", json{{"error", error}});
        if (gradient)
            out.member("gradient", json{{"error", error}});
        return;
    }
    // The heat of formation is calculated whenever the setup is accepted, even for a gradient-only
    // request, and always before Gradient. The iteration, converged and energyChange values
    // written next are read after it.
    const double heatOfFormation = calculator.HeatOfFormation();
    if (heat)
        out.member("mindo3", json{{"heatOfFormation", heatOfFormation},
                                  {"iterations", calculator.iteration},
                                  {"converged", calculator.converged},
                                  {"energyChange", calculator.energyChange}});
    if (gradient) {
        Eigen::MatrixXd g;
        calculator.Gradient(g);
        json rows = json::array();
        // One row per atom is written, using the gradient's first three columns.
        for (Eigen::Index a = 0; a < g.rows(); ++a)
            rows.push_back({g(a, 0), g(a, 1), g(a, 2)});
        out.member("gradient", rows);
    }
}

void addSpectrum(ObjectWriter& out, const Molecule& m, const SpectrumSettings& settings) {
    using json = nlohmann::ordered_json;
    // The clamped settings drive the curve and are also the ones reported, so the output shows the
    // line shape, width and scale actually used.
    const SpectrumSettings s = clampedSettings(settings);
    json points = json::array();
    for (const SpectrumPoint& p : spectrumCurve(m.modes, s))
        points.push_back({p[0], p[1]});
    out.member("spectrum", json{{"lineShape", lineShapeName(s.lineShape)},
                                {"fwhm", s.fwhm},
                                {"scale", s.scale},
                                {"points", points}});
}

// Adds "optimised" and returns the geometry the optimisation ended with (the given one when
// it was refused).
std::vector<Atom> addOptimised(ObjectWriter& out, const std::vector<Atom>& atoms,
                               const Mindo3::JobSettings& settings) {
    using json = nlohmann::ordered_json;
    // result.atoms is returned on both paths, so the caller's frequency step works on whatever
    // geometry the optimiser handed back.
    const Mindo3::OptimisationResult result = Mindo3::optimiseGeometry(atoms, settings);
    if (!result.error.empty()) {
        out.member("optimised", json{{"error", result.error}});
        return result.atoms;
    }
    json positions = json::array();
    for (const Atom& a : result.atoms)
        positions.push_back({a.x, a.y, a.z});
    out.member("optimised", json{{"heatOfFormation", result.heatOfFormation},
                                 {"steps", result.steps},
                                 {"converged", result.converged},
                                 {"gradientNorm", result.gradientNorm},
                                 {"atoms", positions}});
    return result.atoms;
}

void addHarmonic(ObjectWriter& out, const std::vector<Atom>& atoms,
                 const Mindo3::JobSettings& settings) {
    using json = nlohmann::ordered_json;
    const Mindo3::FrequencyResult result = Mindo3::harmonicFrequencies(atoms, settings);
    if (!result.error.empty()) {
        out.member("harmonic", json{{"error", result.error}});
        return;
    }
    json frequencies = json::array();
    json modes = json::array();
    // frequencies and modes are filled in the same loop, so index i of each refers to the same
    // mode.
    for (const Mindo3::HarmonicMode& mode : result.modes) {
        frequencies.push_back(mode.frequency);
        json displacements = json::array();
        for (const auto& d : mode.displacements)
            displacements.push_back({d[0], d[1], d[2]});
        modes.push_back(displacements);
    }
    out.member(
        "harmonic",
        json{{"frequencies", frequencies}, {"modes", modes}, {"stationary", result.stationary}});
}

// "orbitals": the file's own orbitals as read, one set per spin; null when it has none.
void addOrbitals(ObjectWriter& out, const Molecule& m) {
    using json = nlohmann::ordered_json;
    if (!m.orbitals) {
        out.member("orbitals", nullptr);
        return;
    }
    const Orbitals& o = *m.orbitals;
    json sets = json::array();
    for (const OrbitalSet& set : o.sets) {
        json symmetries = json::array();
        for (const std::string& s : set.symmetries)
            symmetries.push_back(s);
        sets.push_back(json{{"spin", spinText(set.spin)},
                            {"energies", set.energies},
                            {"occupations", set.occupations},
                            {"symmetries", symmetries},
                            {"homo", set.homo >= 0 ? json(set.homo + 1) : json(nullptr)},
                            {"coefficients", set.hasCoefficients()}});
    }
    json orbitals{{"basisFunctions", o.basis.functionCount},
                  {"functions", o.functions.empty() ? json(nullptr) : json(o.functions)},
                  {"convention", o.convention},
                  {"orthonormalityDeviation", std::isnan(o.orthonormalityDeviation)
                                                  ? json(nullptr)
                                                  : json(o.orthonormalityDeviation)},
                  {"sets", sets}};
    if (!o.warning.empty())
        orbitals["warning"] = o.warning;
    if (!o.error.empty())
        orbitals["error"] = o.error;
    out.member("orbitals", orbitals);
}

} // namespace

void writeInspection(JsonOutput& out, const std::string& file, const Molecule& m, int dispatch,
                     const InspectOptions& options) {
    {
        // The braces end line's lifetime before the newline, so whatever line writes when it goes
        // out of scope lands before the newline.
        ObjectWriter line(out);
        describe(line, file, m, dispatch);
        // Frame energies are always written; every later block is written only when its option
        // asks for it, in this order.
        addFrameEnergies(line, m);
        if (options.frames)
            addFrames(line, m);
        if (options.spectrum)
            addSpectrum(line, m, options.spectrumSettings);
        if (options.orbitals)
            addOrbitals(line, m);
        if (options.heat || options.gradient)
            addMindo3(line, m, options);
        // The frequencies are those of the optimised geometry when both are asked for.
        const std::vector<Atom> optimised =
            options.optimise ? addOptimised(line, m.atoms, options.settings) : std::vector<Atom>{};
        if (options.frequencies)
            addHarmonic(line, options.optimise ? optimised : m.atoms, options.settings);
    }
    // The newline ends the single JSON line for this file.
    out.character('\n');
}
