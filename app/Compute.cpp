// The Compute menu's MINDO/3 jobs in the window. The engine calls back synchronously after
// every step; the window's events are handled there, so the window stays responsive and Stop
// can end the run. The results form a document of their own, built from the shown geometry.
#include "app/Compute.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>

#include "app/Commands.h"
#include "app/Frames.h"
#include "app/InfoPanel.h"
#include "app/Session.h"
#include "model/Molecule.h"
#include "semiempirical/EngineOrbitals.h"
#include "semiempirical/HarmonicFrequencies.h"
#include "semiempirical/Mindo3Job.h"
#include "semiempirical/Optimiser.h"
#include "view/MoleculeView.h"

namespace {

Mindo3::JobSettings settings(const Session& session) {
    Mindo3::JobSettings s;
    s.charge = session.job.charge;
    return s;
}

std::string format(const char* pattern, double a, double b = 0.0, double c = 0.0) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

// A line that the job rewrites in place as it goes: the panel keeps one progress line, not
// one per step. Lines that others add meanwhile stay below it.
class ProgressLine {
public:
    explicit ProgressLine(InfoPanel& panel) : panel_(panel) {}

    void show(const std::string& text) {
        if (!panel_.buffer || !panel_.display)
            return;
        Fl_Text_Buffer& buffer = *panel_.buffer;
        const int length = static_cast<int>(text.size());
        if (stillThere(buffer)) {
            buffer.replace(start_, start_ + static_cast<int>(shown_.size()), text.c_str());
        } else {
            start_ = buffer.length();
            panel_.append(text);
        }
        shown_ = buffer.length() >= start_ + length ? text : std::string();
        // The report stays in sight below what the panel said before.
        panel_.showEnd();
    }

private:
    // The panel may have been cleared or rewritten since (its first paint replaces its text).
    bool stillThere(Fl_Text_Buffer& buffer) const {
        const int end = start_ + static_cast<int>(shown_.size());
        if (shown_.empty() || end > buffer.length())
            return false;
        char* current = buffer.text_range(start_, end);
        const bool same = current && shown_ == current;
        std::free(current);
        return same;
    }

    InfoPanel& panel_;
    int start_ = 0;
    std::string shown_;
};

// The atoms the jobs start from: the shown geometry. Empty when there is nothing to compute,
// which the panel says.
bool shownAtoms(Session& session, std::vector<Atom>& atoms, const char* job) {
    if (session.job.running) {
        session.info.append(std::string(job) + ": a MINDO/3 job is running; stop it first.\n");
        return false;
    }
    if (!session.molecule || session.molecule->atoms.empty()) {
        session.info.append(std::string(job) + ": no molecule is shown.\n");
        return false;
    }
    atoms = session.molecule->atoms;
    return true;
}

// Following would read the file over the computed document.
void stopFollowing(Session& session) {
    if (!isFollowing(session))
        return;
    setFollowing(session, false);
    if (session.menuBar)
        if (auto* item = const_cast<Fl_Menu_Item*>(session.menuBar->find_item("&File/Follo&w")))
            item->clear();
}

// A document of the given atoms with bonds from their geometry.
std::unique_ptr<Molecule> computedDocument(const std::vector<Atom>& atoms) {
    auto document = std::make_unique<Molecule>();
    document->atoms = atoms;
    document->hasGeometry = 1;
    document->perceiveBonds();
    return document;
}

// Makes `document` the current one, fitted in the view.
Molecule* adoptComputedDocument(Session& session, std::unique_ptr<Molecule> document,
                                const char* engine = "MINDO/3") {
    stopFollowing(session);
    session.computedDocument = true;
    session.computedBy = engine;
    session.replaceDocument(std::move(document), DocumentCamera::fit);
    return session.molecule;
}

Frame frameOf(const std::vector<Atom>& atoms, double heat) {
    Frame frame;
    frame.positions.reserve(atoms.size());
    for (const Atom& a : atoms)
        frame.positions.push_back({a.x, a.y, a.z});
    frame.energy = heat;
    frame.energyUnit = EnergyUnit::kcalPerMol;
    return frame;
}

// Runs `job` with the flags of a running job set, cleared however it ends.
template <typename Job> void runJob(Session& session, Job job) {
    session.job.running = true;
    session.job.stopRequested = false;
    job();
    session.job.running = false;
    session.job.stopRequested = false;
    session.job.document = nullptr;
}

// Lets the window handle its events; false when the job should end (Stop, or its document
// was replaced meanwhile).
bool keepGoing(Session& session, int done) {
    if (session.job.stepHook)
        session.job.stepHook(done);
    Fl::check();
    // Closing the main window ends the job too.
    const bool windowOpen = !session.mainWindow || session.mainWindow->shown();
    return !session.job.stopRequested && session.job.document && windowOpen;
}

// Whether the engine refuses these atoms for a job of two atoms or more; the panel then says
// why in one line, and nothing else changes.
bool refused(Session& session, const std::vector<Atom>& atoms, const Mindo3::JobSettings& s,
             const char* job) {
    const std::string refusal = Mindo3::jobError(atoms, s, 2);
    if (refusal.empty())
        return false;
    session.info.append(std::string(job) + " (MINDO/3): " + refusal + "\n");
    return true;
}

} // namespace

bool isJobRunning(const Session& session) {
    return session.job.running;
}

void setJobStepHook(Session& session, void (*hook)(int done)) {
    session.job.stepHook = hook;
}

void heatOfFormationCallback(Fl_Widget*, void* data) {
    Session& session = sessionOf(data);
    std::vector<Atom> atoms;
    if (!shownAtoms(session, atoms, "Heat of formation"))
        return;
    const Mindo3::HeatResult r = Mindo3::heatOfFormation(atoms, settings(session));
    if (!r.error.empty()) {
        session.info.append("Heat of formation (MINDO/3): " + r.error + "\n");
        return;
    }
    session.info.append(format("Heat of formation (MINDO/3): %.3f kcal/mol, %.0f SCF iterations, ",
                               r.heatOfFormation, r.scfIterations) +
                        (r.converged ? "converged\n" : "not converged\n"));
}

void optimiseGeometryCallback(Fl_Widget*, void* data) {
    Session& session = sessionOf(data);
    std::vector<Atom> atoms;
    if (!shownAtoms(session, atoms, "Optimisation"))
        return;
    const Mindo3::JobSettings s = settings(session);
    if (refused(session, atoms, s, "Optimisation"))
        return;
    session.job.document = adoptComputedDocument(session, computedDocument(atoms));
    ProgressLine progress(session.info);
    progress.show("Optimisation (MINDO/3): starting\n");
    runJob(session, [&] {
        const Mindo3::OptimisationResult r =
            Mindo3::optimiseGeometry(atoms, s, [&](const Mindo3::OptimisationStep& step) {
                Molecule* document = session.job.document;
                if (!document)
                    return false;
                document->frames.push_back(frameOf(step.atoms, step.heatOfFormation));
                document->frameCount = static_cast<int>(document->frames.size());
                document->lastEnergy = step.heatOfFormation;
                // The newest step is shown, as a followed file shows its newest frame.
                showFrame(session, document->frames.size() - 1);
                progress.show(format("Optimising (MINDO/3): step %.0f, %.3f kcal/mol\n", step.step,
                                     step.heatOfFormation));
                return keepGoing(session, step.step);
            });
        if (!session.job.document) {
            progress.show("Optimisation (MINDO/3): stopped; its document was closed.\n");
            return;
        }
        // Short lines: the panel beside the view is narrow.
        std::string line = "Optimisation (MINDO/3): ";
        if (r.converged)
            line += "converged";
        else if (r.stopped)
            line += "stopped";
        else if (r.stepLimitReached)
            line += "step limit reached, not converged";
        else
            line += "not converged";
        if (!r.error.empty())
            line += "\n  " + r.error;
        line += format("\n  %.3f kcal/mol (%+.3f from the start)", r.heatOfFormation,
                       r.heatOfFormation - r.startHeat);
        line += format("\n  %.0f steps, gradient %.4f kcal/mol/A", r.steps, r.gradientNorm);
        progress.show(line + "\n");
    });
}

void frequenciesCallback(Fl_Widget*, void* data) {
    Session& session = sessionOf(data);
    std::vector<Atom> atoms;
    if (!shownAtoms(session, atoms, "Frequencies"))
        return;
    const Mindo3::JobSettings s = settings(session);
    if (refused(session, atoms, s, "Frequencies"))
        return;
    // The modes replace the document only once they are all there.
    session.job.document = session.molecule;
    ProgressLine progress(session.info);
    progress.show("Frequencies (MINDO/3): starting\n");
    runJob(session, [&] {
        const Mindo3::FrequencyResult r =
            Mindo3::harmonicFrequencies(atoms, s, [&](int done, int total) {
                progress.show(format("Frequencies (MINDO/3): %.0f of %.0f\n", done + 1.0, total));
                return keepGoing(session, done);
            });
        if (!session.job.document) {
            progress.show("Frequencies (MINDO/3): stopped; the molecule was closed.\n");
            return;
        }
        if (r.stopped) {
            progress.show("Frequencies (MINDO/3): stopped; no modes.\n");
            return;
        }
        if (!r.error.empty()) {
            progress.show("Frequencies (MINDO/3): " + r.error + "\n");
            return;
        }
        std::unique_ptr<Molecule> document = computedDocument(atoms);
        document->frames.push_back(frameOf(atoms, r.heatOfFormation));
        document->frameCount = 1;
        document->lastEnergy = r.heatOfFormation;
        document->modes = Mindo3::vibrationModes(r, atoms);
        document->hasVibrations = document->modes.empty() ? 0 : 1;
        int imaginary = 0;
        for (const VibrationMode& m : document->modes)
            imaginary += m.imaginary ? 1 : 0;
        std::string text =
            format("Frequencies (MINDO/3): %.0f modes, %.0f imaginary",
                   static_cast<double>(document->modes.size()), static_cast<double>(imaginary)) +
            (r.linear ? " (linear)" : "") + format("\n  at %.3f kcal/mol\n", r.heatOfFormation);
        if (!r.stationary)
            text += format("Warning: not a stationary point\n  (gradient %.3f kcal/mol/A, above "
                           "%.3g):\n  not the frequencies of a minimum\n",
                           r.gradientNorm, s.gradientThreshold);
        if (!r.intensitiesAvailable)
            text += "No IR intensities (no MINDO/3 dipole):\n  the spectrum shows sticks of "
                    "equal height\n";
        progress.show(text);
        adoptComputedDocument(session, std::move(document));
    });
}

namespace {

// The engine's orbitals of the shown structure as a computed document, for the Orbitals tab.
void showEngineOrbitals(Session& session, Engine engine) {
    const char* name = engine == Engine::mindo3 ? "MINDO/3" : "extended Hückel";
    std::vector<Atom> atoms;
    if (!shownAtoms(session, atoms, "Orbitals"))
        return;
    std::string error;
    Orbitals orbitals = engineOrbitals(*session.molecule, engine, session.job.charge, &error);
    const std::string title = std::string("Orbitals (") + name + "): ";
    if (orbitals.sets.empty()) {
        session.info.append(title + (error.empty() ? std::string("no orbitals") : error) + "\n");
        return;
    }
    const OrbitalSet& set = orbitals.sets.front();
    std::string text = title + format("%.0f orbitals", static_cast<double>(set.orbitalCount()));
    if (set.homo >= 0 && set.homo + 1 < set.orbitalCount())
        text += format(",\n  HOMO %.3f eV, LUMO %.3f eV",
                       set.energies[static_cast<std::size_t>(set.homo)] *
                           EngineOrbitals::electronVoltsPerHartree,
                       set.energies[static_cast<std::size_t>(set.homo + 1)] *
                           EngineOrbitals::electronVoltsPerHartree);
    std::unique_ptr<Molecule> document = computedDocument(atoms);
    document->orbitals = std::make_shared<const Orbitals>(std::move(orbitals));
    session.info.append(text + "\n");
    adoptComputedDocument(session, std::move(document), name);
}

} // namespace

void orbitalsCallback(Fl_Widget*, void* data) {
    showEngineOrbitals(sessionOf(data), Engine::mindo3);
}

void huckelOrbitalsCallback(Fl_Widget*, void* data) {
    showEngineOrbitals(sessionOf(data), Engine::huckel);
}

bool setComputeCharge(Session& session, const std::string& text) {
    const std::string current = std::to_string(session.job.charge);
    const char* start = text.c_str();
    char* end = nullptr;
    const long value = std::strtol(start, &end, 10);
    while (*end == ' ' || *end == '\t')
        ++end;
    if (end == start || *end != '\0' || value < -100 || value > 100) {
        session.info.append("Charge: '" + text + "' is not an integer from -100 to 100; it stays " +
                            current + ".\n");
        return false;
    }
    session.job.charge = static_cast<int>(value);
    session.info.append("Charge for the MINDO/3 jobs: " + std::to_string(session.job.charge) +
                        "\n");
    return true;
}

void chargeCallback(Fl_Widget*, void* data) {
    Session& session = sessionOf(data);
    const std::string current = std::to_string(session.job.charge);
    if (const char* answer =
            fl_input("Net charge for the MINDO/3 jobs (an integer):", current.c_str()))
        setComputeCharge(session, answer);
}

void stopJobCallback(Fl_Widget*, void* data) {
    Session& session = sessionOf(data);
    if (session.job.running)
        session.job.stopRequested = true;
}

void reloadCallback(Fl_Widget*, void* data) {
    Session& session = sessionOf(data);
    if (session.job.running)
        session.job.stopRequested = true;
    // A copy: opening replaces the name it is given.
    const std::string path = session.fileName;
    openFile(session, path);
}
