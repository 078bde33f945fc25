// The window's session: the document it shows and everything the window keeps about it (the
// display switches, the marks, the frames', the modes' and the orbitals' tabs, following, the
// compute job).
// Every callback of the window receives its session as its user data; one `replaceDocument`
// serves every way a document arrives and tells everyone who shows it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Frames.h"
#include "app/InfoPanel.h"
#include "app/OrbitalTab.h"
#include "app/RecentFiles.h"
#include "app/Vibrations.h"
#include "model/Measurements.h"
#include "readers/FollowedFile.h"
#include "view/DisplaySettings.h"

class Molecule;
class MoleculeView;
class Fl_Roller;
class Fl_Window;
class Fl_Help_Dialog;
class Fl_Menu_Bar;

inline constexpr const char* defaultFileName = "caffeine.mindo3.xyz";

// What the camera does with a new document.
enum class DocumentCamera {
    keep,        // the followed file read again: camera, marks and display stay
    fit,         // a computed document: the view fits it, turned as it was
    fitAndOrient // an opened file: fitted and turned to its own axes
};

// What a document notification tells: a new document, or more of the same one (a followed
// file grew: new frames, modes, tables).
enum class DocumentChange { replaced, grown };

// An engine calculation on a worker thread (app/Compute.cpp).
struct EngineTask;

// A MINDO/3 job of the Compute menu: an optimisation or frequencies run inside a callback and
// let events through; a heat of formation and orbitals run beside the window in `task`.
struct ComputeJob {
    bool running = false;
    bool stopRequested = false;
    // The document the running job fills; cleared when that document is replaced, which the
    // job takes as its end.
    Molecule* document = nullptr;
    int charge = 0;                       // net charge of the jobs
    void (*stepHook)(int done) = nullptr; // a test's way to act at a known step
    std::shared_ptr<EngineTask> task;     // null unless a job runs beside the window
};

class BondCache; // model/BondPerception.h, which this header cannot include (see below)

// The frames' tabs: the panel's widgets and what its plots map back to frames.
struct FrameTabs {
    FramePanel panel;
    // Bonds per frame and a followed file perceive each geometry once.
    std::shared_ptr<BondCache> bonds;
    bool playing = false;
    std::vector<std::size_t> energyFrames; // the frame of each energy plot point
    std::vector<std::size_t> scanFrames;   // the frame of each scan plot point
    std::string convergenceLabel;          // the box keeps a pointer to its label
    bool waitingForFile = false;           // the panel said the followed file is missing
};

// The scratch buffers the scene points into (app/Vibrations.cpp): kept apart from this header,
// which files that include Xlib include too, and Xlib's `Atom` would collide with the
// document's.
struct VibrationScratch;

// The Vibrations and Spectrum tabs: the selected mode and its animation.
struct VibrationTabs {
    VibrationPanel panel;
    long selected = -1;
    bool animating = false;
    std::chrono::steady_clock::time_point animationStart;
    // Where the animation is in its period: the steady clock's time, or a test's own, which
    // moves only when told.
    std::function<std::chrono::steady_clock::time_point()> clock = std::chrono::steady_clock::now;
    bool chargeLabels = false;           // Atoms/Charges
    bool chargeColours = false;          // Atoms/Charge colours
    std::size_t listedModes = 0;         // the modes the table lists
    std::uint64_t listedFingerprint = 0; // and what they were when listed
    std::shared_ptr<VibrationScratch> scratch;
    std::vector<std::size_t> stickModes; // the mode of each spectrum stick, in plot order
    std::string spectrumTitle;
};

struct Session {
    // The document, owned here; replaced only through replaceDocument.
    Molecule* molecule = nullptr;
    // Counts the documents shown. A command that runs a nested event loop (a chooser, a
    // question) compares it before and after: a drop, Reload or a followed file may have
    // replaced the document meanwhile, and whatever was read of the old one is gone.
    unsigned long documentSerial = 0;
    std::string fileName = defaultFileName;
    // The document holds results computed from the file, not the file's own content: the
    // title names the engine that computed them and File > Reload brings the file back.
    bool computedDocument = false;
    std::string computedBy = "MINDO/3";

    // The switches of the Render, Atoms and Bonds menus and the quality's tessellation, as
    // the renderer takes them.
    DisplaySettings display;
    Marks marks{0, 1, 2, 3}; // 0-based atom indices, slot 1 the latest pick

    // The camera is the view's (scale, rotation, centre); the sliders keep their positions.
    double rotationX = 0.0, rotationY = 0.0, rotationZ = 0.0;
    double previousRotationX = 0.0, previousRotationY = 0.0, previousRotationZ = 0.0;
    double quality = 10.0;
    double savedQuality = 10.0;

    // The window's parts; the window owns them.
    MoleculeView* view = nullptr;
    InfoPanel info;
    Fl_Roller* zoomControl = nullptr;
    Fl_Menu_Bar* menuBar = nullptr;  // its Bonds/Off check mark follows the flag after a read
    Fl_Window* mainWindow = nullptr; // its title names the file and the shown frame
    Fl_Window* qualityDialog = nullptr;
    Fl_Help_Dialog* aboutDialog = nullptr;
    // The OpenGL report of the view's first paint, which the About page shows too.
    std::string openGlReport;
    std::string title; // the window keeps a pointer to its label

    std::unique_ptr<FollowedFile> followed; // File > Follow; null while off
    ComputeJob job;
    FrameTabs frames;
    VibrationTabs vibrations;
    OrbitalTabs orbitalTab;
    RecentFiles recentFiles = RecentFiles(std::string()); // in the user's preferences

    // Called after every replaceDocument and after a followed file grew, in the order added.
    std::vector<std::function<void(Session&, DocumentChange)>> documentListeners;

    // Makes `document` the shown one: the old one is deleted (a job that was filling it
    // stops), the view treats the camera as `camera` says, and the listeners hear of it.
    void replaceDocument(std::unique_ptr<Molecule> document, DocumentCamera camera);
    // Deletes the document without a replacement (the window is going).
    void releaseDocument();
    // Tells the listeners that the document changed as `change` says.
    void documentChanged(DocumentChange change);
    // Asks the view for a repaint.
    void redraw();
    // The shown file's name without its folder and ending, which export names start with.
    std::string fileBaseName() const;
};

// The session a callback was given as its user data.
inline Session& sessionOf(void* userData) {
    return *static_cast<Session*>(userData);
}
