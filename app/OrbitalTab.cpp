// The Orbitals tab. Grids are computed by a GridService on its own thread; its events are
// queued here and handed to the window's thread with Fl::awake, where the surfaces are
// extracted and the widgets touched. The window never waits for a grid: a click asks for one
// and returns, and an isovalue change extracts the surface again from the grid already kept.
#include "app/OrbitalTab.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Color_Chooser.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Float_Input.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Hor_Slider.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "app/BrowserColumns.h"
#include "app/Commands.h"
#include "app/Frames.h"
#include "app/LevelDiagram.h"
#include "app/Session.h"
#include "model/ElementTable.h"
#include "model/Grid.h"
#include "model/GridService.h"
#include "model/Isosurface.h"
#include "model/Molecule.h"
#include "model/OrbitalGrid.h"
#include "model/Orbitals.h"
#include "readers/TextFields.h"
#include "readers/orbitals/CubeFile.h"
#include "semiempirical/EngineOrbitals.h"
#include "view/Scene.h"

// The tab's state for one document, kept behind a shared pointer in session.orbitalTab.work.
// orbitalsDocumentChanged replaces the whole struct for each document that is not merely grown, so
// a new struct starts with no service, no grid and no queued events.
struct OrbitalWork {
    // What a line of the list stands for.
    struct Row {
        // Heading lines are added with a default Row, so they carry set 0 and index 0 and are
        // never taken for an orbital or a grid.
        enum class Kind { heading, orbital, fileGrid } kind = Kind::heading;
        int set = 0;
        // For an orbital this is its index within the set, counted from 0. For a file grid it
        // indexes the molecule's grids, and set stays 0.
        int index = 0; // orbital in the set, or file grid
    };
    // Tells which of field, fileGrid and grid holds the meaning of what is drawn. field is read
    // only under Shown::field, and fileGrid only under Shown::fileGrid.
    enum class Shown { nothing, field, fileGrid };

    // Null when the document has no orbitals or no sets. orbitalsDocumentChanged compares this
    // pointer with the document's own to tell a grown document from a changed one.
    std::shared_ptr<const Orbitals> orbitals;  // the document's, as listed
    // Compared only by address, to notice that the document's grids were replaced.
    const ScalarGrid* firstFileGrid = nullptr; // the document's first grid, as listed
    std::vector<Row> rows;                     // rows[k] is list line k + 1

    // Stays nothing until a level, line or button asks for a field or grid. selectOrbital also
    // sets it back to nothing for an orbital without coefficients.
    Shown shown = Shown::nothing;
    GridField field;                        // Shown::field
    std::size_t fileGrid = 0;               // Shown::fileGrid
    // Comes from the service, from its cache, or is shared straight from the molecule's grids. It
    // stays null while nothing has been drawn yet, and clearSurfaces resets it.
    std::shared_ptr<const ScalarGrid> grid; // the grid of the drawn surfaces
    Lobes lobes;
    // Kept so that orbitalsFrameShown can put this line back without extracting the surfaces
    // again.
    std::string drawnText; // what the progress line says of the drawn surfaces
    // The frame the orbitals belong to; their fields are boxed and drawn on that frame only.
    std::size_t frame = 0;
    // deliverGridEvents drops every event whose ticket differs from this one. Setting it back to 0
    // therefore silences a request without cancelling it. While it is nonzero, orbitalsFrameShown
    // leaves the progress line alone.
    std::uint64_t waitingTicket = 0; // the request whose grid is awaited; 0 for none

    // The service's events, queued on its thread and taken on the window's.
    std::mutex mutex;
    std::deque<GridEvent> events;
    // True from the moment Fl::awake is posted until deliverGridEvents empties the queue. This
    // means at most one wake is pending, however many events queue in the meantime.
    bool wakePending = false;

    // Destroyed in reverse order: the service (whose thread uses the queue and the cache)
    // goes first.
    std::unique_ptr<GridCache> cache;
    std::unique_ptr<GridService> service;
};

namespace {

// Label and text size that control() and the list setup give the tab's widgets.
constexpr int controlTextSize = 12;
constexpr int rowHeight = 22;
constexpr int progressHeight = 16;
constexpr int diagramWidth = 150;
// Room for the energy axis and the Fit and Frontier buttons over one column of levels; two
// columns (alpha and beta) need the whole width for their HOMO and LUMO names, and the list
// scrolls sideways instead.
constexpr int narrowestDiagram = 128;
constexpr int listGap = 2;
// The alpha that addOrbitalScene writes into both lobe colours when the Translucent box is on.
constexpr double translucentAlpha = 0.6;
// The isovalue range. setIsovalue clamps to it, and the slider spans its log10, from -5 to 0.
constexpr double lowestIsovalue = 1e-5;
constexpr double highestIsovalue = 1.0;
// The bounds for points on the box's longest side. setGridPoints clamps to them, and the spinner
// uses them as its range in points mode.
constexpr int fewestPoints = 20;
constexpr int mostPoints = 2000;
// Used when the fineness choice switches to Spacing while no spacing has been set (spacingAngstrom
// is 0).
constexpr double defaultSpacingAngstrom = 0.2;
constexpr double coarsestSpacingAngstrom = 2.0;
// The list's starting column widths, ending in 0 like fittedColumns. fillList replaces them with
// fittedColumns once lines exist.
const int listColumns[] = {28, 30, 64, 60, 0};
// The list's column widths as its lines need them, ending in 0 (the last column takes the
// rest); the list keeps a pointer to them.
constexpr std::size_t mostListColumns = 8;
// A single array at namespace scope, rewritten by each fillList. It holds up to mostListColumns
// widths and the closing 0.
int fittedColumns[mostListColumns + 1] = {};

// The tab lets the diagram give the list the room its columns need, down to the narrowest
// diagram that still shows its axis and buttons, so that no column is cut in a small window.
class OrbitalTabGroup : public Fl_Group {
public:
    using Fl_Group::Fl_Group;
    OrbitalPanel* panel = nullptr;
    int listNeeds = 0; // the width of the list's lines side by side

    // The base class first moves and scales the children from their first sizes. shareWidth then
    // redoes the split between diagram and list for the new width.
    void resize(int x, int y, int w, int h) override {
        Fl_Group::resize(x, y, w, h);
        shareWidth();
    }

    // Computes the diagram width left over after the list's needs, its scrollbar and its frame,
    // then clamps it into [narrowest, diagramWidth]. Example: left 2, right 600, listNeeds 400,
    // bar 16, frame 4 gives room 600-2-2-400-16-4 = 176, which clamps to 150. With listNeeds 500
    // the room is 76, which becomes 128 for one column. With alpha and beta columns, narrowest
    // equals diagramWidth, so the diagram stays at 150.
    void shareWidth() {
        // The panel is filled in createOrbitalTab. Before that, and after releaseOrbitalTab resets
        // the panel, there is nothing to lay out.
        if (!panel || !panel->diagram || !panel->list)
            return;
        LevelDiagram& diagram = *panel->diagram;
        Fl_Hold_Browser& list = *panel->list;
        const int left = diagram.x();
        const int right = list.x() + list.w();
        // A scrollbar size of 0 means the list uses the toolkit's global size.
        const int bar = list.scrollbar_size() > 0 ? list.scrollbar_size() : Fl::scrollbar_size();
        // A list without a box of its own draws a sunken frame.
        const int frame = Fl::box_dw(list.box() ? list.box() : FL_DOWN_BOX);
        const int room = right - left - listGap - listNeeds - bar - frame;
        const int narrowest = diagram.columns.size() > 1 ? diagramWidth : narrowestDiagram;
        const int width = std::clamp(room, narrowest, diagramWidth);
        // The group's own resizing places both from their first sizes: set both each time.
        if (width == diagram.w() && list.x() == left + width + listGap)
            return;
        diagram.resize(left, diagram.y(), width, diagram.h());
        // The list keeps its right edge and takes all the width the diagram and the gap leave.
        list.resize(left + width + listGap, list.y(), right - left - width - listGap, list.h());
        redraw();
    }
};

Fl_Tabs* tabsOf(Session& session) {
    return framePanel(session).tabs;
}

// Fl_Group::find returns children() for a widget that is not a child, so this is true only while
// the tab sits in the tabs.
bool inTabs(Session& session) {
    Fl_Tabs* tabs = tabsOf(session);
    Fl_Group* tab = session.orbitalTab.panel.tab;
    return tabs && tab && tabs->find(tab) < tabs->children();
}

// Creates the state on first use, so callers reached before any document change still get a
// struct.
OrbitalWork& work(Session& session) {
    if (!session.orbitalTab.work)
        session.orbitalTab.work = std::make_shared<OrbitalWork>();
    return *session.orbitalTab.work;
}

// The frame whose positions carry the basis: the orbitals were computed at that geometry.
// Of frames that carry it equally well (the last steps of an optimisation), the later; when
// none does (the basis is written in other axes), the last frame, where a file prints its
// final orbitals.
std::size_t orbitalsFrame(const Molecule& m, const Orbitals& orbitals) {
    constexpr double tolerance = 0.1; // angstrom
    const std::size_t last = m.frames.empty() ? 0 : m.frames.size() - 1;
    std::size_t best = last;
    double bestDeviation = tolerance;
    for (std::size_t k = m.frames.size(); k-- > 0;) {
        const std::vector<Position>& positions = m.frames[k].positions;
        double deviation = 0.0;
        for (const Shell& shell : orbitals.basis.shells) {
            const auto atom = static_cast<std::size_t>(shell.atom);
            // A shell whose atom index is outside this frame scores the full tolerance. A frame
            // with such a shell can never be chosen, since only a deviation strictly under the
            // current best counts.
            if (shell.atom < 0 || atom >= positions.size()) {
                deviation = tolerance;
                break;
            }
            const Position& p = positions[atom];
            const double toAngstrom = 1.0 / UnitConstants::angstromToBohr;
            deviation = std::max(deviation, std::hypot(p.x - shell.centreBohr[0] * toAngstrom,
                                                       p.y - shell.centreBohr[1] * toAngstrom,
                                                       p.z - shell.centreBohr[2] * toAngstrom));
        }
        if (deviation < bestDeviation) {
            best = k;
            bestDeviation = deviation;
        }
    }
    return best;
}

// The document's atoms where they stand in frame k.
std::vector<Atom> atomsOnFrame(const Molecule& m, std::size_t k) {
    // Starts from a copy of the document's atoms and moves only as many atoms as both the atoms
    // and that frame's positions have. For a k beyond the frames, the atoms come back unmoved.
    std::vector<Atom> atoms = m.atoms;
    if (k < m.frames.size())
        for (std::size_t i = 0; i < atoms.size() && i < m.frames[k].positions.size(); ++i) {
            atoms[i].x = m.frames[k].positions[i].x;
            atoms[i].y = m.frames[k].positions[i].y;
            atoms[i].z = m.frames[k].positions[i].z;
        }
    return atoms;
}

// Whether the shown frame is the one the drawn field belongs to. A file's own grids come
// with their one geometry.
bool onFieldFrame(const Session& session) {
    const auto& w = session.orbitalTab.work;
    const Molecule* m = session.molecule;
    // True in every case but one: a field from orbitals is shown, the document has several frames,
    // and the shown frame is not the orbitals' frame. File grids and single-frame documents always
    // pass.
    return !w || w->shown != OrbitalWork::Shown::field || !m || m->frames.size() <= 1 ||
           m->shownFrame == w->frame;
}

// The atoms the drawn field is boxed on and written with.
std::vector<Atom> fieldAtoms(const Session& session) {
    // Dereferences session.molecule, so callers check it first. requestShownField and exportCube
    // both do.
    const Molecule& m = *session.molecule;
    const auto& w = session.orbitalTab.work;
    // Only fields from orbitals on a document with several frames are moved to the orbitals'
    // frame. File grids, and documents with at most one frame, use the atoms as they stand.
    if (!w || w->shown != OrbitalWork::Shown::field || m.frames.size() <= 1)
        return m.atoms;
    return atomsOnFrame(m, w->frame);
}

void setProgress(Session& session, const std::string& text) {
    OrbitalTabs& t = session.orbitalTab;
    // Fl_Widget::label keeps only the pointer, so the text is stored in t.progressText, which
    // outlives the call. The text is kept even before the widget exists.
    t.progressText = text;
    if (t.panel.progress) {
        t.panel.progress->label(t.progressText.c_str());
        t.panel.progress->redraw();
    }
}

std::string formatted(const char* pattern, double value) {
    char text[64];
    // Output longer than 63 characters is cut by snprintf; the patterns used here format a single
    // number.
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// Whether the shown field takes a density's isovalue rather than an orbital's.
bool showsDensity(const OrbitalWork& w) {
    if (w.shown == OrbitalWork::Shown::field)
        return w.field.kind != GridField::Kind::orbital;
    if (w.shown == OrbitalWork::Shown::fileGrid)
        return w.grid && w.grid->orbitalNumber == 0;
    return false;
}

double& isovalueOf(Session& session) {
    OrbitalTabs& t = session.orbitalTab;
    // Returns a reference, so setIsovalue writes through it into whichever of the two values the
    // shown field uses.
    return t.work && showsDensity(*t.work) ? t.densityIsovalue : t.orbitalIsovalue;
}

// The field's name with the frontier orbital it is: "orbital 23 (HOMO)".
std::string shownName(const Session& session) {
    // Dereferences work without a check. Every caller reaches it after work() or with a work
    // already made.
    const OrbitalWork& w = *session.orbitalTab.work;
    if (w.shown == OrbitalWork::Shown::fileGrid) {
        // A cube's own comment line can be long: the line would hide the triangles.
        const std::string number = "grid " + std::to_string(w.fileGrid + 1);
        // Names of 1 to 20 characters are used as they are; an empty or longer name becomes "grid
        // N", counted from 1.
        return w.grid && !w.grid->name.empty() && w.grid->name.size() <= 20 ? w.grid->name : number;
    }
    if (!w.orbitals)
        return {};
    std::string name = OrbitalGrids::fieldName(*w.orbitals, w.field);
    if (w.field.kind == GridField::Kind::orbital &&
        w.field.set < static_cast<int>(w.orbitals->sets.size())) {
        const int homo = w.orbitals->sets[static_cast<std::size_t>(w.field.set)].homo;
        // Indices are from 0 here. With homo 22, orbital index 22 is tagged HOMO and 23 is tagged
        // LUMO; the list shows them as 23 and 24.
        if (w.field.orbital == homo)
            name += " (HOMO)";
        else if (w.field.orbital == homo + 1)
            name += " (LUMO)";
    }
    return name;
}

void refreshIsovalueControls(Session& session) {
    OrbitalPanel& p = session.orbitalTab.panel;
    const double iso = isovalueOf(session);
    if (p.isoSlider)
        p.isoSlider->value(std::log10(iso));
    if (p.isoField)
        p.isoField->value(formatted("%.4g", iso).c_str());
}

void refreshFinenessControls(Session& session) {
    OrbitalTabs& t = session.orbitalTab;
    // A positive spacing means spacing mode; a spacing of 0 means points mode. setGridPoints and
    // setGridSpacing keep to this. Choice item 1 is "Spacing", since it is added second.
    const bool spacing = t.spacingAngstrom > 0.0;
    if (t.panel.finenessKind)
        t.panel.finenessKind->value(spacing ? 1 : 0);
    if (Fl_Spinner* f = t.panel.fineness) {
        // The spinner's input type, range and step follow the mode. Points count in steps of 10;
        // the spacing moves by 0.05 A.
        f->type(spacing ? FL_FLOAT_INPUT : FL_INT_INPUT);
        if (spacing) {
            f->range(Grids::finestSpacingAngstrom, coarsestSpacingAngstrom);
            f->step(0.05);
            f->value(t.spacingAngstrom);
        } else {
            f->range(fewestPoints, mostPoints);
            f->step(10);
            f->value(t.pointsOnLongestSide);
        }
    }
}

// The surfaces of the kept grid at the shown isovalue, and a line saying what is drawn.
void extractSurfaces(Session& session) {
    OrbitalWork& w = work(session);
    if (!w.grid)
        return;
    const double iso = isovalueOf(session);
    // Extraction runs on the window's thread from the kept grid. An isovalue change therefore
    // needs no new request, only this step.
    w.lobes = extractLobes(*w.grid, iso);
    w.drawnText =
        shownName(session) + ": " +
        std::to_string(w.lobes.positive.triangleCount() + w.lobes.negative.triangleCount()) +
        " triangles at +/-" + formatted("%.4g", iso);
    // Puts up drawnText, or the notice about the orbitals' frame. It only does so when
    // waitingTicket is 0, which is why callers clear the ticket before calling this.
    orbitalsFrameShown(session);
    refreshIsovalueControls(session);
    session.redraw();
}

// Does not cancel the service. Setting waitingTicket to 0 is enough for deliverGridEvents to
// ignore the request's later events.
void clearSurfaces(Session& session) {
    OrbitalWork& w = work(session);
    w.grid.reset();
    w.lobes = Lobes{};
    w.waitingTicket = 0;
    session.redraw();
}

// Takes the service's queued events on the window's thread.
void deliverGridEvents(void* data) {
    // The awake callback receives the session pointer that the service's callback passed to
    // Fl::awake.
    Session& session = sessionOf(data);
    // This copy keeps the struct alive through the loop, even if session.orbitalTab.work is reset
    // or replaced meanwhile.
    const std::shared_ptr<OrbitalWork> keep = session.orbitalTab.work;
    if (!keep)
        return;
    OrbitalWork& w = *keep;
    std::deque<GridEvent> events;
    {
        const std::lock_guard<std::mutex> lock(w.mutex);
        // The queue is swapped out under the lock and handled outside it. Surface extraction then
        // never holds up the service's thread. Clearing wakePending lets the next event post a new
        // wake.
        events.swap(w.events);
        w.wakePending = false;
    }
    for (GridEvent& e : events) {
        if (e.ticket == 0 || e.ticket != w.waitingTicket)
            continue; // superseded
        switch (e.kind) {
        case GridEvent::Kind::progress:
            setProgress(session, "Computing " + shownName(session) + ": " +
                                     formatted("%.0f", 100.0 * e.fraction) + " %");
            break;
        case GridEvent::Kind::finished:
            // The ticket is cleared before extraction, so that orbitalsFrameShown writes the drawn
            // line instead of leaving "Computing".
            w.waitingTicket = 0;
            w.grid = std::move(e.grid);
            extractSurfaces(session);
            break;
        case GridEvent::Kind::failed:
            w.waitingTicket = 0;
            setProgress(session, shownName(session) + ": " + e.error);
            break;
        // Cancellations come only after a new choice; whatever replaced the request has already
        // set the line.
        case GridEvent::Kind::cancelled:
            break;
        }
    }
}

GridService& service(Session& session) {
    OrbitalWork& w = work(session);
    // The cache and the service are made on the first request. The callback holds plain pointers
    // to the work and the session; OrbitalWork's member order destroys the service before the
    // cache, the queue and the mutex.
    if (!w.service) {
        w.cache = std::make_unique<GridCache>();
        OrbitalWork* target = &w;
        Session* owner = &session;
        // On the service's thread: queue the event and wake the window's thread once for
        // all that queue meanwhile; a progress report replaces the one still waiting.
        w.service = std::make_unique<GridService>(*w.cache, [target, owner](const GridEvent& e) {
            bool wake = false;
            {
                const std::lock_guard<std::mutex> lock(target->mutex);
                // Only the latest progress report is kept when the queue already ends in one. A
                // finished or failed event in between stops this merging, so no result is
                // overwritten.
                if (e.kind == GridEvent::Kind::progress && !target->events.empty() &&
                    target->events.back().kind == GridEvent::Kind::progress)
                    target->events.back() = e;
                else
                    target->events.push_back(e);
                // Only the caller that finds no wake pending posts one. Later events ride on that
                // same wake until deliverGridEvents clears the flag.
                wake = !target->wakePending;
                target->wakePending = true;
            }
            if (wake)
                Fl::awake(deliverGridEvents, owner);
        });
    }
    return *w.service;
}

// Orbitals that no convention made orthonormal are drawn only once the user agrees; till
// then the question takes the progress line's place.
bool awaitsConsent(Session& session) {
    OrbitalTabs& t = session.orbitalTab;
    const bool waiting =
        t.work && t.work->orbitals && !t.work->orbitals->warning.empty() && !t.drawAnyway;
    if (t.panel.drawAnyway && t.panel.progress) {
        if (waiting) {
            t.panel.drawAnyway->value(0);
            t.panel.drawAnyway->show();
            t.panel.progress->hide();
        } else {
            t.panel.drawAnyway->hide();
            t.panel.progress->show();
        }
    }
    return waiting;
}

// Asks for the shown field's grid on the box around the atoms.
bool requestShownField(Session& session) {
    OrbitalWork& w = work(session);
    const Molecule* molecule = session.molecule;
    if (!molecule || !w.orbitals)
        return false;
    if (awaitsConsent(session)) {
        clearSurfaces(session);
        return false;
    }
    const std::string error = OrbitalGrids::fieldError(*w.orbitals, w.field);
    if (!error.empty()) {
        clearSurfaces(session);
        setProgress(session, error);
        return false;
    }
    Grids::Fineness fineness;
    fineness.pointsOnLongestSide = session.orbitalTab.pointsOnLongestSide;
    fineness.spacingAngstrom = session.orbitalTab.spacingAngstrom;
    // Boxed on the orbitals' own frame, whichever frame is shown: a box around another
    // geometry would clip the lobes.
    ScalarGrid shape = Grids::boxAround(fieldAtoms(session), fineness);
    // The grid's byte size is known from its shape alone, so an oversized box is refused before
    // any computing starts.
    if (shape.bytes() > Grids::maxBytes) {
        clearSurfaces(session);
        setProgress(session, Grids::tooLargeText(shape.bytes()));
        return false;
    }
    // A grid already in the cache comes back at once in ticket.cached. Otherwise the ticket's
    // number is awaited through deliverGridEvents.
    GridService::Ticket ticket = service(session).request({w.orbitals, w.field, std::move(shape)});
    // The field may have moved between an orbital and a density, which switches the isovalue the
    // controls show.
    refreshIsovalueControls(session);
    if (ticket.cached) {
        w.waitingTicket = 0;
        w.grid = std::move(ticket.cached);
        extractSurfaces(session);
    } else {
        w.waitingTicket = ticket.number;
        setProgress(session, "Computing " + shownName(session) + "...");
    }
    return true;
}

// The diagram marks only orbital rows, with column = set and level = index, and clears its mark
// otherwise. In the list, the first row equal in kind, set and index is selected and scrolled into
// view as line k + 1. If no row matches, as with the -1 that showDensity passes, the list is
// deselected.
void selectListLine(Session& session, OrbitalWork::Row::Kind kind, int set, int index) {
    OrbitalPanel& p = session.orbitalTab.panel;
    const OrbitalWork& w = *session.orbitalTab.work;
    if (p.diagram) {
        const bool orbital = kind == OrbitalWork::Row::Kind::orbital;
        p.diagram->selectedColumn = orbital ? set : -1;
        p.diagram->selectedLevel = orbital ? index : -1;
        p.diagram->redraw();
    }
    if (!p.list)
        return;
    for (std::size_t k = 0; k < w.rows.size(); ++k) {
        const OrbitalWork::Row& r = w.rows[k];
        if (r.kind == kind && r.set == set && r.index == index) {
            p.list->select(static_cast<int>(k) + 1);
            p.list->make_visible(static_cast<int>(k) + 1);
            return;
        }
    }
    p.list->deselect();
}

// "@b@." heading cells; the list's column character is a tab.
std::string heading(std::initializer_list<const char*> cells) {
    std::string line;
    for (const char* cell : cells)
        line += std::string(line.empty() ? "" : "\t") + "@b@." + cell;
    return line;
}

// Rows and list lines are added together through add, which keeps rows[k] matching line k + 1,
// headings included. The list works even without widgets, so the rows can exist before the panel
// does. At the end, the fitted column widths tell the tab how much room the list needs.
void fillList(Session& session) {
    OrbitalWork& w = work(session);
    Fl_Hold_Browser* list = session.orbitalTab.panel.list;
    w.rows.clear();
    if (list)
        list->clear();
    auto add = [&](const std::string& line, OrbitalWork::Row row) {
        w.rows.push_back(row);
        if (list)
            list->add(line.c_str());
    };
    const Molecule* m = session.molecule;
    if (w.orbitals && !w.orbitals->sets.empty()) {
        const bool unrestricted = w.orbitals->sets.size() > 1;
        // Files without symmetry labels leave the column out: its room is what lets the
        // occupations show beside the energies in a small window.
        bool labelled = false;
        for (const OrbitalSet& set : w.orbitals->sets)
            for (const std::string& label : set.symmetries)
                labelled = labelled || !label.empty();
        for (std::size_t s = 0; s < w.orbitals->sets.size(); ++s) {
            const OrbitalSet& set = w.orbitals->sets[s];
            // A restricted calculation gets one heading over its single set. An unrestricted one
            // gets a heading per set, naming alpha or beta.
            const char* occupation = !unrestricted ? "Occ" : s == 0 ? "Occ (alpha)" : "Occ (beta)";
            if (unrestricted || s == 0)
                add(labelled ? heading({"No.", "Sym", "E (Eh)", "E (eV)", occupation})
                             : heading({"No.", "E (Eh)", "E (eV)", occupation}),
                    {});
            for (int i = 0; i < set.orbitalCount(); ++i) {
                const std::size_t k = static_cast<std::size_t>(i);
                const double e = set.energies[k];
                // A set with fewer occupations than orbitals shows 0 for the rest.
                const double occupied = k < set.occupations.size() ? set.occupations[k] : 0.0;
                const std::string symmetry =
                    labelled ? "\t@." + (k < set.symmetries.size() ? set.symmetries[k] : "") : "";
                char line[160];
                // The frontier orbitals in bold.
                const char* style = i == set.homo || i == set.homo + 1 ? "@b" : "";
                // Cells: number from 1, optional symmetry, energy in hartree to 5 decimals, the
                // same in eV to 3 decimals, and the occupation to 4 significant digits. Everything
                // but the occupation takes the frontier style. Anything beyond 159 characters is
                // cut.
                std::snprintf(line, sizeof line, "%s@.%d%s\t%s@.%.5f\t%s@.%.3f\t@.%.4g", style,
                              i + 1, symmetry.c_str(), style, e, style,
                              e * EngineOrbitals::electronVoltsPerHartree, occupied);
                add(line, {OrbitalWork::Row::Kind::orbital, static_cast<int>(s), i});
            }
        }
    }
    if (m && !m->grids.empty()) {
        add(heading({"Grid", "Name"}), {});
        for (std::size_t g = 0; g < m->grids.size(); ++g) {
            // File grids are numbered from 1 in the list, while Row.index keeps the 0-based index
            // into the molecule's grids.
            const std::string line = "@." + std::to_string(g + 1) + "\t@." + m->grids[g]->name;
            add(line, {OrbitalWork::Row::Kind::fileGrid, 0, static_cast<int>(g)});
        }
    }
    if (list) {
        // createOrbitalTab creates the tab as an OrbitalTabGroup, which makes this cast hold.
        auto* tab = static_cast<OrbitalTabGroup*>(session.orbitalTab.panel.tab);
        tab->listNeeds = fitColumns(*list, fittedColumns, mostListColumns);
        tab->shareWidth();
    }
}

// Builds one column per orbital set, with energies in eV, occupations and the HOMO index. Titles
// are given only when there are two or more sets. The diagram's selection is cleared and its view
// fitted around the frontier levels.
void fillDiagram(Session& session) {
    LevelDiagram* diagram = session.orbitalTab.panel.diagram;
    if (!diagram)
        return;
    const OrbitalWork& w = *session.orbitalTab.work;
    diagram->columns.clear();
    diagram->selectedColumn = diagram->selectedLevel = -1;
    if (w.orbitals) {
        const bool unrestricted = w.orbitals->sets.size() > 1;
        for (const OrbitalSet& set : w.orbitals->sets) {
            LevelColumn c;
            if (unrestricted)
                c.title = spinText(set.spin);
            for (double e : set.energies)
                c.energiesEv.push_back(e * EngineOrbitals::electronVoltsPerHartree);
            c.occupations = set.occupations;
            c.homo = set.homo;
            diagram->columns.push_back(std::move(c));
        }
    }
    diagram->emptyText = session.molecule && !session.molecule->grids.empty()
                             ? "no energy levels: pick a grid of the file in the list"
                             : "no energy levels";
    diagram->fitAroundFrontier();
    diagram->redraw();
}

// The Density button needs at least one set with coefficients. The Spin density button needs
// exactly two sets, both with coefficients.
void refreshFieldButtons(Session& session) {
    OrbitalPanel& p = session.orbitalTab.panel;
    const OrbitalWork& w = *session.orbitalTab.work;
    bool anyCoefficients = false, spinPair = false;
    if (w.orbitals) {
        for (const OrbitalSet& set : w.orbitals->sets)
            anyCoefficients = anyCoefficients || set.hasCoefficients();
        spinPair = w.orbitals->sets.size() == 2 && w.orbitals->sets[0].hasCoefficients() &&
                   w.orbitals->sets[1].hasCoefficients();
    }
    if (p.density) {
        if (anyCoefficients)
            p.density->activate();
        else
            p.density->deactivate();
    }
    if (p.spinDensity) {
        if (spinPair)
            p.spinDensity->activate();
        else
            p.spinDensity->deactivate();
    }
}

// Puts the tab into the tabs or takes it out, as the document has something to list.
void placeTab(Session& session, bool wanted, bool front) {
    Fl_Tabs* tabs = tabsOf(session);
    Fl_Group* tab = session.orbitalTab.panel.tab;
    Fl_Group* energy = framePanel(session).energyTab;
    if (!tabs || !tab || !energy)
        return;
    const bool present = inTabs(session);
    if (wanted && !present) {
        tab->resize(energy->x(), energy->y(), energy->w(), energy->h());
        tab->hide();
        tabs->add(tab);
    } else if (!wanted && present) {
        if (tabs->value() == tab)
            tabs->value(energy);
        // Fl_Group::remove does not delete the widget, so the tab stays alive for a later add or
        // for releaseOrbitalTab.
        tabs->remove(tab);
    }
    if (wanted && front)
        tabs->value(tab);
    tabs->redraw();
}

// Each channel is clamped to [0, 1], then scaled to 0-255 and rounded: 0.5 becomes lround(127.5) =
// 128. Alpha is not used by the button colour.
Fl_Color fltkColour(const std::array<float, 4>& c) {
    auto byte = [](float v) {
        return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    return fl_rgb_color(byte(c[0]), byte(c[1]), byte(c[2]));
}

void chooseColour(Session& session, bool positive) {
    OrbitalTabs& t = session.orbitalTab;
    std::array<float, 4>& colour = positive ? t.positiveColour : t.negativeColour;
    double r = colour[0], g = colour[1], b = colour[2];
    // fl_color_chooser returns 0 when the dialog is cancelled, and the colour is left unchanged.
    if (!fl_color_chooser(positive ? "Positive lobe" : "Negative lobe", r, g, b))
        return;
    // Alpha is stored as 1; addOrbitalScene replaces it with the translucency setting when
    // drawing.
    colour = {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 1.0f};
    if (Fl_Button* button = positive ? t.panel.positiveColour : t.panel.negativeColour) {
        button->color(fltkColour(colour));
        button->redraw();
    }
    session.redraw();
}

template <typename Widget>
Widget* control(Widget* widget, const char* tip, Fl_Callback* callback, Session& session) {
    widget->tooltip(tip);
    widget->callback(callback, &session);
    widget->labelsize(controlTextSize);
    widget->clear_visible_focus();
    return widget;
}

bool endsWith(const std::string& text, const char* ending) {
    const std::string e = ending;
    return text.size() >= e.size() && text.compare(text.size() - e.size(), e.size(), e) == 0;
}

} // namespace

// Lays out from the bottom up: the progress line, then the second row of controls, then the first
// row, with the diagram and list filling what is left above. The widgets are created while the new
// group is the current group, so they become its children until end(). selectOrbital, showDensity
// and the other handlers are reached from the widget callbacks.
void createOrbitalTab(Session& session, int left, int top, int width, int height) {
    // Fl::awake with a callback needs the toolkit's lock set up once on the window's thread.
    static const bool locked = [] {
        // Fl::lock is called once per process, from the first tab creation, on the window's
        // thread.
        Fl::lock();
        return true;
    }();
    (void)locked;

    OrbitalTabs& t = session.orbitalTab;
    t.positiveColour = positiveLobeColour;
    t.negativeColour = negativeLobeColour;
    OrbitalPanel& p = t.panel;
    // Example for top 0 and height 400: progressTop = 400 - 16 - 2 = 382, secondRow = 382 - 22 - 2
    // = 358, firstRow = 358 - 22 - 2 = 334, and the diagram and list are 334 - 0 - 4 = 330 high.
    const int x = left + 2;
    const int right = left + width - 2;
    const int progressTop = top + height - progressHeight - 2;
    const int secondRow = progressTop - rowHeight - 2;
    const int firstRow = secondRow - rowHeight - 2;

    auto* tab = new OrbitalTabGroup(left, top, width, height, "Orbitals");
    tab->panel = &p;
    p.tab = tab;
    p.diagram = new LevelDiagram(x, top + 2, diagramWidth, firstRow - top - 4);
    // The lambda captures the session by reference, so the diagram must not outlive it.
    p.diagram->onPick = [&session](int column, int level) {
        selectOrbital(session, column, level);
    };
    p.list = new Fl_Hold_Browser(x + diagramWidth + listGap, top + 2,
                                 right - x - diagramWidth - listGap, firstRow - top - 4);
    p.list->column_widths(listColumns);
    p.list->column_char('\t');
    p.list->textsize(12);
    p.list->callback(
        [](Fl_Widget* w, void* data) {
            Session& s = sessionOf(data);
            // A hold browser reports 0 when no line is selected. Heading lines pass the range
            // check but match neither kind, so they do nothing.
            const int line = static_cast<Fl_Hold_Browser*>(w)->value();
            const OrbitalWork& ow = work(s);
            if (line < 1 || static_cast<std::size_t>(line) > ow.rows.size())
                return;
            const OrbitalWork::Row row = ow.rows[static_cast<std::size_t>(line - 1)];
            if (row.kind == OrbitalWork::Row::Kind::orbital)
                selectOrbital(s, row.set, row.index);
            else if (row.kind == OrbitalWork::Row::Kind::fileGrid)
                showFileGrid(s, static_cast<std::size_t>(row.index));
        },
        &session);

    p.isoSlider = control(
        new Fl_Hor_Slider(x + 26, firstRow, 140, rowHeight, "Iso:"),
        "Isovalue of the surfaces at +v and -v (a.u.), on a logarithmic scale",
        [](Fl_Widget* w, void* data) {
            // The slider's value is log10 of the isovalue: -2 asks for 0.01.
            setIsovalue(sessionOf(data), std::pow(10.0, static_cast<Fl_Hor_Slider*>(w)->value()));
        },
        session);
    p.isoSlider->align(FL_ALIGN_LEFT);
    p.isoSlider->range(std::log10(lowestIsovalue), std::log10(highestIsovalue));
    p.isoSlider->step(0.01);
    p.isoField = control(
        new Fl_Float_Input(x + 170, firstRow, 62, rowHeight), "Isovalue (a.u.); Enter takes it",
        [](Fl_Widget* w, void* data) {
            // An unreadable or non-positive entry does not change the isovalue; the field is
            // rewritten with the current value.
            const auto value = text::parseDouble(static_cast<Fl_Float_Input*>(w)->value());
            if (value && *value > 0.0)
                setIsovalue(sessionOf(data), *value);
            else
                refreshIsovalueControls(sessionOf(data));
        },
        session);
    p.isoField->textsize(controlTextSize);
    // The value is taken on Enter or when the field loses focus after a change.
    p.isoField->when(FL_WHEN_ENTER_KEY | FL_WHEN_RELEASE);
    p.translucent = control(
        new Fl_Check_Button(x + 240, firstRow, 100, rowHeight, "Translucent"),
        "See the atoms through the surfaces; off: opaque surfaces",
        [](Fl_Widget* w, void* data) {
            Session& s = sessionOf(data);
            s.orbitalTab.translucent = static_cast<Fl_Check_Button*>(w)->value() != 0;
            s.redraw();
        },
        session);
    p.translucent->value(t.translucent ? 1 : 0);

    p.density = control(
        new Fl_Button(x, secondRow, 62, rowHeight, "Density"), "The total electron density",
        [](Fl_Widget*, void* data) { showDensity(sessionOf(data), false); }, session);
    p.spinDensity = control(
        new Fl_Button(x + 66, secondRow, 86, rowHeight, "Spin density"),
        "The spin density (alpha minus beta) of an unrestricted calculation",
        [](Fl_Widget*, void* data) { showDensity(sessionOf(data), true); }, session);
    // The grid's fineness: points on the box's longest side, or a spacing in angstrom.
    p.finenessKind = control(
        new Fl_Choice(x + 158, secondRow, 74, rowHeight),
        "How the grid's fineness is given: points on the longest side of the box (4 A beyond "
        "the atoms), or the spacing in angstrom",
        [](Fl_Widget* w, void* data) {
            // Choosing Spacing reuses the spacing last set, or 0.2 A when points mode was active.
            // Choosing Points sets the spacing to 0 through setGridPoints.
            Session& s = sessionOf(data);
            if (static_cast<Fl_Choice*>(w)->value() == 1)
                setGridSpacing(s, s.orbitalTab.spacingAngstrom > 0.0 ? s.orbitalTab.spacingAngstrom
                                                                     : defaultSpacingAngstrom);
            else
                setGridPoints(s, s.orbitalTab.pointsOnLongestSide);
        },
        session);
    p.finenessKind->textsize(controlTextSize);
    p.finenessKind->add("Points");
    p.finenessKind->add("Spacing");
    p.fineness = control(
        new Fl_Spinner(x + 234, secondRow, 62, rowHeight),
        "Points on the longest side, or spacing (A)",
        [](Fl_Widget* w, void* data) {
            Session& s = sessionOf(data);
            // The spinner's value means points or angstrom depending on the current mode; points
            // are rounded to the nearest integer.
            const double value = static_cast<Fl_Spinner*>(w)->value();
            if (s.orbitalTab.spacingAngstrom > 0.0)
                setGridSpacing(s, value);
            else
                setGridPoints(s, static_cast<int>(std::lround(value)));
        },
        session);
    p.fineness->textsize(controlTextSize);
    refreshFinenessControls(session);
    p.positiveColour = control(
        new Fl_Button(right - 48, secondRow, 22, rowHeight, "+"), "Colour of the positive lobes",
        [](Fl_Widget*, void* data) { chooseColour(sessionOf(data), true); }, session);
    p.negativeColour = control(
        new Fl_Button(right - 22, secondRow, 22, rowHeight, "-"), "Colour of the negative lobes",
        [](Fl_Widget*, void* data) { chooseColour(sessionOf(data), false); }, session);
    for (Fl_Button* b : {p.positiveColour, p.negativeColour}) {
        b->labelcolor(FL_WHITE);
        b->labelfont(FL_HELVETICA_BOLD);
    }
    p.positiveColour->color(fltkColour(t.positiveColour));
    p.negativeColour->color(fltkColour(t.negativeColour));

    p.progress = new Fl_Box(x, progressTop, right - x, progressHeight);
    p.progress->box(FL_FLAT_BOX); // a new text paints over the old one
    p.progress->labelsize(controlTextSize);
    p.progress->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT | FL_ALIGN_CLIP);
    // The check box sits in the same place as the progress line. awaitsConsent shows one of them
    // at a time.
    p.drawAnyway = control(
        new Fl_Check_Button(x, progressTop, right - x, progressHeight,
                            "Draw anyway: the file's orbitals are not orthonormal"),
        "No known convention makes these orbitals orthonormal (see the information panel): "
        "what they draw may not be what the program computed",
        [](Fl_Widget*, void* data) {
            Session& s = sessionOf(data);
            // drawAnyway stays set for this document and for grown versions of it. A new document
            // clears it again.
            s.orbitalTab.drawAnyway = true;
            // With consent given, this hides the check box and brings the progress line back
            // before the field is requested.
            awaitsConsent(s);
            if (s.orbitalTab.work && s.orbitalTab.work->shown == OrbitalWork::Shown::field)
                requestShownField(s);
        },
        session);
    p.drawAnyway->hide();
    p.tab->end();
    // Only the list stretches with the group; OrbitalTabGroup::resize then shares the width
    // between it and the diagram.
    p.tab->resizable(p.list);
    refreshIsovalueControls(session);
}

void releaseOrbitalTab(Session& session) {
    OrbitalTabs& t = session.orbitalTab;
    // The service's thread ends before the widgets go.
    t.work.reset();
    // A tab that sits in the tabs is deleted along with them, as Fl_Group deletes its children.
    // Only a tab that was taken out is deleted here.
    if (t.panel.tab && !inTabs(session))
        delete t.panel.tab;
    // Resets every setting and widget pointer to its default, so no pointer to a deleted widget
    // remains.
    t = OrbitalTabs{};
}

// A grown document with the same orbitals and the same first grid changes nothing here but the
// progress line. Anything else gets a fresh OrbitalWork, which drops the old one with its service
// and grid once no other holder keeps it. The lists, diagram, buttons and tab placement are then
// rebuilt. A grown document keeps its isovalues and consent and draws again what was shown.
void orbitalsDocumentChanged(Session& session, DocumentChange change) {
    OrbitalTabs& t = session.orbitalTab;
    const Molecule* m = session.molecule;
    const std::shared_ptr<const Orbitals> orbitals = m ? m->orbitals : nullptr;
    const bool grown = change == DocumentChange::grown;
    const ScalarGrid* firstFileGrid = m && !m->grids.empty() ? m->grids.front().get() : nullptr;
    if (grown && t.work && t.work->orbitals == orbitals && t.work->firstFileGrid == firstFileGrid) {
        orbitalsFrameShown(session); // a followed file may have shown its newest frame
        return;
    }
    // The same document with its orbitals moved (an orientation command) or read again: the
    // field shown is computed anew where it now lies, at the isovalues chosen.
    std::optional<GridField> redraw;
    std::optional<std::size_t> redrawFileGrid;
    if (grown && t.work && t.work->shown == OrbitalWork::Shown::field)
        redraw = t.work->field;
    if (grown && t.work && t.work->shown == OrbitalWork::Shown::fileGrid)
        redrawFileGrid = t.work->fileGrid;
    // A new document: its own grids, choice and isovalues; the surface settings stay.
    t.work = std::make_shared<OrbitalWork>();
    // A set of orbitals with no sets is treated as no orbitals.
    t.work->orbitals = orbitals && !orbitals->sets.empty() ? orbitals : nullptr;
    t.work->firstFileGrid = firstFileGrid;
    if (t.work->orbitals)
        t.work->frame = orbitalsFrame(*m, *t.work->orbitals);
    if (!grown) {
        t.orbitalIsovalue = defaultOrbitalIsovalue;
        t.densityIsovalue = defaultDensityIsovalue;
        t.drawAnyway = false;
    }
    awaitsConsent(session);
    // The diagram's columns say how far it may narrow for the list.
    fillDiagram(session);
    fillList(session);
    refreshFieldButtons(session);
    refreshIsovalueControls(session);
    setProgress(session, t.work->orbitals         ? "Click a level or a line to draw that orbital"
                         : m && !m->grids.empty() ? "Click a grid to draw it"
                                                  : "");
    // The list opens at the (alpha) HOMO, selected.
    if (t.work->orbitals) {
        const OrbitalSet& first = t.work->orbitals->sets.front();
        if (first.homo >= 0) {
            selectListLine(session, OrbitalWork::Row::Kind::orbital, 0, first.homo);
            // The HOMO is selected in the list only; the diagram's mark is cleared again, and
            // nothing is drawn until a pick.
            if (t.panel.diagram)
                t.panel.diagram->selectedColumn = t.panel.diagram->selectedLevel = -1;
            if (t.panel.list)
                t.panel.list->middleline(t.panel.list->value());
        }
    }
    // wanted implies a molecule, so the m->modes read is guarded by the && chain.
    const bool wanted = t.work->orbitals || (m && !m->grids.empty());
    // The tab comes to the front only for a new document without modes and with at most one frame.
    placeTab(session, wanted, !grown && wanted && m->modes.empty() && m->frames.size() <= 1);
    // An orbital is drawn again through selectOrbital, which also marks its line and checks the
    // old indices against the new orbitals. Densities are requested directly.
    if (redraw && t.work->orbitals && redraw->kind == GridField::Kind::orbital) {
        selectOrbital(session, redraw->set, redraw->orbital);
    } else if (redraw && t.work->orbitals) {
        t.work->shown = OrbitalWork::Shown::field;
        t.work->field = *redraw;
        requestShownField(session);
    } else if (redrawFileGrid) {
        showFileGrid(session, *redrawFileGrid);
    }
    session.redraw();
}

// Returns false for indices outside the orbitals. Returns true once the orbital is selected, even
// when it cannot be drawn.
bool selectOrbital(Session& session, int set, int orbital) {
    OrbitalWork& w = work(session);
    if (!w.orbitals || set < 0 || set >= static_cast<int>(w.orbitals->sets.size()))
        return false;
    const OrbitalSet& s = w.orbitals->sets[static_cast<std::size_t>(set)];
    if (orbital < 0 || orbital >= s.orbitalCount())
        return false;
    selectListLine(session, OrbitalWork::Row::Kind::orbital, set, orbital);
    if (!s.hasCoefficients()) {
        // A pending request is cancelled because an orbital without coefficients replaces whatever
        // it would have drawn.
        if (w.waitingTicket && w.service)
            w.service->cancel();
        clearSurfaces(session);
        w.shown = OrbitalWork::Shown::nothing;
        setProgress(session, "The file holds no coefficients: orbital " +
                                 std::to_string(orbital + 1) + " cannot be drawn");
        return true;
    }
    w.shown = OrbitalWork::Shown::field;
    w.field = GridField{GridField::Kind::orbital, set, orbital};
    requestShownField(session);
    return true;
}

bool showDensity(Session& session, bool spin) {
    OrbitalWork& w = work(session);
    if (!w.orbitals)
        return false;
    // Headings carry set 0, so -1 matches no row and the list line is deselected along with the
    // diagram's mark.
    selectListLine(session, OrbitalWork::Row::Kind::heading, -1, -1);
    w.shown = OrbitalWork::Shown::field;
    w.field = GridField{spin ? GridField::Kind::spinDensity : GridField::Kind::density, 0, 0};
    return requestShownField(session);
}

// The document's own grid is shared as it is and extracted at once; the service is not used. Any
// pending request is cancelled and its ticket dropped first.
bool showFileGrid(Session& session, std::size_t index) {
    const Molecule* m = session.molecule;
    if (!m || index >= m->grids.size())
        return false;
    OrbitalWork& w = work(session);
    if (w.waitingTicket && w.service)
        w.service->cancel();
    w.waitingTicket = 0;
    selectListLine(session, OrbitalWork::Row::Kind::fileGrid, 0, static_cast<int>(index));
    w.shown = OrbitalWork::Shown::fileGrid;
    w.fileGrid = index;
    w.grid = m->grids[index];
    extractSurfaces(session);
    return true;
}

void setIsovalue(Session& session, double isovalue) {
    if (!std::isfinite(isovalue))
        return;
    // The magnitude is used, because surfaces are drawn at both +v and -v. Example: -0.03 becomes
    // 0.03, and 5 becomes 1.0. NaN and infinities were rejected above.
    isovalueOf(session) = std::clamp(std::fabs(isovalue), lowestIsovalue, highestIsovalue);
    refreshIsovalueControls(session);
    // Without a kept grid only the stored value and the controls change. The next grid is
    // extracted at this value.
    if (session.orbitalTab.work && session.orbitalTab.work->grid)
        extractSurfaces(session);
}

double shownIsovalue(const Session& session) {
    // isovalueOf only reads here; the cast exists because it returns a writable reference.
    return isovalueOf(const_cast<Session&>(session));
}

void setGridPoints(Session& session, int points) {
    OrbitalTabs& t = session.orbitalTab;
    t.pointsOnLongestSide = std::clamp(points, fewestPoints, mostPoints);
    // A spacing of 0 marks points mode.
    t.spacingAngstrom = 0.0;
    refreshFinenessControls(session);
    // File grids come with their own spacing, so only fields from orbitals are computed again.
    if (t.work && t.work->shown == OrbitalWork::Shown::field)
        requestShownField(session);
}

void setGridSpacing(Session& session, double angstrom) {
    if (!std::isfinite(angstrom))
        return;
    OrbitalTabs& t = session.orbitalTab;
    // The spacing ranges from Grids::finestSpacingAngstrom to 2 A.
    t.spacingAngstrom = std::clamp(angstrom, Grids::finestSpacingAngstrom, coarsestSpacingAngstrom);
    refreshFinenessControls(session);
    if (t.work && t.work->shown == OrbitalWork::Shown::field)
        requestShownField(session);
}

void orbitalsFrameShown(Session& session) {
    OrbitalTabs& t = session.orbitalTab;
    // Nothing is written while no grid is kept or a request is awaited, so "Computing ..." lines
    // stay in place.
    if (!t.work || !t.work->grid || t.work->waitingTicket != 0)
        return;
    if (onFieldFrame(session))
        setProgress(session, t.work->drawnText);
    else
        setProgress(session, "The orbitals belong to frame " + std::to_string(t.work->frame + 1) +
                                 ": drawn there only");
}

// The scene holds the meshes by address, so they belong to the current work and change with its
// next extraction. Empty lobes add no surface.
void addOrbitalScene(Session& session, Scene& scene) {
    const OrbitalTabs& t = session.orbitalTab;
    // Lobes of one geometry over the atoms of another would mislead: as a mode's animation,
    // the surfaces show on their own frame only.
    if (!t.work || !onFieldFrame(session))
        return;
    // Translucency replaces each colour's alpha at drawing time, whatever alpha was stored.
    const float alpha = t.translucent ? static_cast<float>(translucentAlpha) : 1.0f;
    auto add = [&](const SurfaceMesh& mesh, std::array<float, 4> colour) {
        if (mesh.empty())
            return;
        colour[3] = alpha;
        scene.surfaces.push_back({&mesh, colour});
    };
    add(t.work->lobes.positive, t.positiveColour);
    add(t.work->lobes.negative, t.negativeColour);
}

std::size_t shownSurfaceTriangles(const Session& session) {
    const auto& w = session.orbitalTab.work;
    return w ? w->lobes.positive.triangleCount() + w->lobes.negative.triangleCount() : 0;
}

std::shared_ptr<const ScalarGrid> shownGrid(const Session& session) {
    const auto& w = session.orbitalTab.work;
    return w ? w->grid : nullptr;
}

bool isComputingGrid(const Session& session) {
    const auto& w = session.orbitalTab.work;
    return w && w->waitingTicket != 0;
}

GridService* orbitalGridService(Session& session) {
    const auto& w = session.orbitalTab.work;
    return w ? w->service.get() : nullptr;
}

bool exportCube(Session& session, const std::string& path, OverwriteQuestion mayOverwrite) {
    const auto& w = session.orbitalTab.work;
    // Checked again after mayWriteFile, because its question lets events run and the shown grid
    // may be gone by then.
    const auto shown = [&] { return session.molecule && w && w->grid; };
    if (!shown()) {
        session.info.append("Cube not exported: no orbital or density is shown\n");
        return false;
    }
    if (!mayWriteFile(session, path, mayOverwrite))
        return false;
    if (!shown()) { // the question let events through
        session.info.append("Cube not exported: no orbital or density is shown\n");
        return false;
    }
    // The atoms are those of the field's own frame, so the cube's geometry matches the grid's box.
    const std::string error = writeCubeFile(path, fieldAtoms(session), {w->grid.get()},
                                            session.fileBaseName() + " " + w->grid->name);
    if (!error.empty()) {
        session.info.append("Cube not exported: " + error + "\n");
        return false;
    }
    session.info.append("Cube of " + w->grid->name + " exported to " + path + "\n");
    return true;
}

void exportCubeCallback(Fl_Widget*, void* data) {
    Session& session = sessionOf(data);
    const auto& w = session.orbitalTab.work;
    if (!w || !w->grid) {
        session.info.append("Cube not exported: no orbital or density is shown\n");
        return;
    }
    std::string name = w->grid->name;
    // Spaces in the grid's name become dashes in the suggested file name, e.g. "orbital 23" gives
    // "<base>-orbital-23.cube".
    std::replace(name.begin(), name.end(), ' ', '-');
    const std::string suggestion = session.fileBaseName() + "-" + name + ".cube";
    const char* chosen =
        fl_file_chooser("Export Cube", "Cube Files (*.{cube,cub})", suggestion.c_str());
    // fl_file_chooser returns null when cancelled; an empty path is treated the same way.
    if (!chosen || !*chosen)
        return;
    std::string path = chosen;
    // A path ending in neither .cube nor .cub gets .cube appended.
    if (!endsWith(path, ".cube") && !endsWith(path, ".cub"))
        path += ".cube";
    exportCube(session, path, askBeforeOverwriting);
}
