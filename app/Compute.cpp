// The Compute menu's MINDO/3 jobs in the window. An optimisation and frequencies call back
// after every step, where the window's events are handled; a heat of formation and orbitals,
// one SCF each, run on a worker thread beside the window, which a timer keeps informed. Stop
// ends either kind. The results form a document of their own, built from the shown geometry.
#include "app/Compute.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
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

} // namespace

// An engine calculation beside the window. The worker computes and leaves what the window
// is to do with the result in `finish`, then sets `finished`; it never touches the window or
// the document. A timer on the window's thread shows the progress and, at the end, the result.
struct EngineTask {
    using Finish = std::function<void(Session&, ProgressLine&)>;

    EngineTask(std::string jobName, InfoPanel& panel) : name(std::move(jobName)), progress(panel) {}
    ~EngineTask() {
        stop = true;
        if (worker.joinable())
            worker.join();
    }
    EngineTask(const EngineTask&) = delete;
    EngineTask& operator=(const EngineTask&) = delete;

    std::string name; // "Heat of formation (MINDO/3)"
    ProgressLine progress;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    std::atomic<int> iterations{0}; // SCF iterations so far
    Finish finish;
    std::thread worker;
};

namespace {

constexpr double taskLookInterval = 0.1; // seconds

// The job's work on the worker thread: given the engine's question whether to go on, it
// computes and returns what the window is to do with the result.
using TaskWork = std::function<EngineTask::Finish(const std::function<bool()>& keepGoing)>;

void finishTask(Session& session, EngineTask& task) {
    if (task.worker.joinable())
        task.worker.join();
    if (!session.job.document)
        task.progress.show(task.name + ": stopped; its molecule was closed.\n");
    else if (task.stop || !task.finish)
        task.progress.show(task.name + ": stopped\n");
    else
        task.finish(session, task.progress);
}

void engineTaskTick(void* data) {
    Session& session = sessionOf(data);
    const std::shared_ptr<EngineTask> task = session.job.task;
    if (!task)
        return;
    // Stop, a document that went, or a closed window end the calculation at its next SCF
    // iteration.
    const bool windowOpen = !session.mainWindow || session.mainWindow->shown();
    if (session.job.stopRequested || !session.job.document || !windowOpen)
        task->stop = true;
    if (!task->finished) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - task->start).count();
        // Short lines: the panel beside the view is narrow.
        task->progress.show(task->name +
                            format(":\n  SCF iteration %.0f, %.0f s\n",
                                   static_cast<double>(task->iterations.load()), seconds) +
                            "  Compute > Stop ends it\n");
        Fl::repeat_timeout(taskLookInterval, engineTaskTick, data);
        return;
    }
    session.job.task.reset();
    finishTask(session, *task);
    session.job.running = false;
    session.job.stopRequested = false;
    session.job.document = nullptr;
}

// A result that is one line in place of the progress line.
EngineTask::Finish oneLine(const std::string& line) {
    return [line](Session&, ProgressLine& progress) { progress.show(line); };
}

// Runs `work` beside the window for the shown document; the command returns at once.
void startEngineTask(Session& session, const std::string& name, TaskWork work) {
    auto task = std::make_shared<EngineTask>(name, session.info);
    session.job.running = true;
    session.job.stopRequested = false;
    session.job.document = session.molecule;
    session.job.task = task;
    task->progress.show(name + ": starting\n  Compute > Stop ends it\n");
    EngineTask* running = task.get();
    task->worker = std::thread([running, work = std::move(work)] {
        const std::function<bool()> keepGoing = [running] {
            ++running->iterations;
            return !running->stop.load();
        };
        // Nothing may leave this thread: an exception would end the program.
        try {
            running->finish = work(keepGoing);
        } catch (const std::bad_alloc&) {
            running->finish = oneLine(running->name + ": not enough memory\n");
        } catch (const std::exception& e) {
            running->finish = oneLine(running->name + ": " + e.what() + "\n");
        }
        running->finished = true;
    });
    Fl::add_timeout(taskLookInterval, engineTaskTick, &session);
}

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

void releaseComputeJob(Session& session) {
    Fl::remove_timeout(engineTaskTick, &session);
    if (session.job.task) {
        session.job.task->stop = true;
        session.job.task.reset(); // joins the worker
        session.job.running = false;
        session.job.document = nullptr;
    }
}

void heatOfFormationCallback(Fl_Widget*, void* data) {
    Session& session = sessionOf(data);
    std::vector<Atom> atoms;
    if (!shownAtoms(session, atoms, "Heat of formation"))
        return;
    Mindo3::JobSettings s = settings(session);
    const std::string refusal = Mindo3::jobError(atoms, s, 1);
    if (!refusal.empty()) {
        session.info.append("Heat of formation (MINDO/3): " + refusal + "\n");
        return;
    }
    startEngineTask(session, "Heat of formation (MINDO/3)",
                    [atoms, s](const std::function<bool()>& keepGoing) mutable {
                        s.keepGoing = keepGoing;
                        const Mindo3::HeatResult r = Mindo3::heatOfFormation(atoms, s);
                        std::string line = "Heat of formation (MINDO/3): ";
                        if (!r.error.empty())
                            line += r.error + "\n";
                        else
                            line += format("%.3f kcal/mol, %.0f SCF iterations, ",
                                           r.heatOfFormation, r.scfIterations) +
                                    (r.converged ? "converged\n" : "not converged\n");
                        return oneLine(line);
                    });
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

// The engine's orbitals of the shown structure as a computed document, for the Orbitals tab;
// computed beside the window.
void showEngineOrbitals(Session& session, Engine engine) {
    const char* name = engine == Engine::mindo3 ? "MINDO/3" : "extended Hückel";
    std::vector<Atom> atoms;
    if (!shownAtoms(session, atoms, "Orbitals"))
        return;
    const int charge = session.job.charge;
    const std::string title = std::string("Orbitals (") + name + ")";
    startEngineTask(
        session, title,
        [atoms, engine, charge, name, title](const std::function<bool()>& keepGoing) {
            Molecule shown;
            shown.atoms = atoms;
            shown.hasGeometry = 1;
            std::string error;
            Orbitals orbitals = engineOrbitals(shown, engine, charge, &error, keepGoing);
            if (orbitals.sets.empty()) {
                return oneLine(title + ": " + (error.empty() ? std::string("no orbitals") : error) +
                               "\n");
            }
            const OrbitalSet& set = orbitals.sets.front();
            std::string text =
                title + ": " + format("%.0f orbitals", static_cast<double>(set.orbitalCount()));
            if (set.homo >= 0 && set.homo + 1 < set.orbitalCount())
                text += format(",\n  HOMO %.3f eV, LUMO %.3f eV",
                               set.energies[static_cast<std::size_t>(set.homo)] *
                                   EngineOrbitals::electronVoltsPerHartree,
                               set.energies[static_cast<std::size_t>(set.homo + 1)] *
                                   EngineOrbitals::electronVoltsPerHartree);
            // Bonds are perceived here too, off the window's thread.
            auto document = std::make_shared<std::unique_ptr<Molecule>>(computedDocument(atoms));
            (*document)->orbitals = std::make_shared<const Orbitals>(std::move(orbitals));
            return EngineTask::Finish([document, text, name](Session& s, ProgressLine& progress) {
                progress.show(text + "\n");
                adoptComputedDocument(s, std::move(*document), name);
            });
        });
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
    if (session.job.task)
        session.job.task->stop = true;
}

void reloadCallback(Fl_Widget*, void* data) {
    Session& session = sessionOf(data);
    if (session.job.running)
        session.job.stopRequested = true;
    // A copy: opening replaces the name it is given.
    const std::string path = session.fileName;
    openFile(session, path);
}
