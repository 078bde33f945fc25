// An energy-level diagram of orbitals: one column per spin set, each level a short line at its
// energy (eV) on a labelled axis, occupied levels filled, the HOMO and LUMO named, degenerate
// levels (and levels too close to tell apart) side by side, and a click that picks a level. It
// opens on the frontier levels; the wheel moves the window of energies (with Ctrl it widens or
// narrows it) and two buttons show every level or the frontier again.
#pragma once

#include <FL/Fl_Group.H>

#include <functional>
#include <string>
#include <vector>

struct LevelColumn {
    std::string title;               // "alpha", "beta"; none for a single column
    std::vector<double> energiesEv;  // in the set's order (ascending as files give them)
    std::vector<double> occupations; // one per level, or none
    int homo = -1;                   // 0-based; -1 when nothing is occupied
};

class Fl_Button;

// The name of a level drawn beside it: its baseline and its box.
struct LevelLabel {
    const char* text;
    int column, level;
    int x, y, w, h; // box; the text's baseline is y + h - 3
};

class LevelDiagram : public Fl_Group {
public:
    LevelDiagram(int x, int y, int w, int h);

    // Energies below the HOMO and above the LUMO in the window the diagram opens on (eV).
    static constexpr double frontierMarginEv = 10.0;

    std::vector<LevelColumn> columns;
    std::string emptyText = "no energy levels";
    // The level drawn highlighted; -1 for none.
    int selectedColumn = -1;
    int selectedLevel = -1;

    // A click on a level: its column and index.
    std::function<void(int column, int level)> onPick;

    // Sets the energy window to the frontier: from frontierMarginEv below the lowest HOMO to
    // as far above the highest LUMO, no wider than the levels there are.
    void fitAroundFrontier();
    // Sets the energy window to every level of every column.
    void fitAll();
    Fl_Button* fitButton = nullptr;      // fitAll
    Fl_Button* frontierButton = nullptr; // fitAroundFrontier
    double lowEv() const { return lowEv_; }
    double highEv() const { return highEv_; }

    // The pixel at the middle of a level's line; false when it is outside the window.
    bool levelPixel(int column, int level, int& px, int& py) const;
    // The level whose line is within a few pixels of (px, py).
    bool levelAt(int px, int py, int& column, int& level) const;
    // The HOMO and LUMO names of every column as drawn: beside their lines, moved apart where
    // the two lines lie closer than a line of text.
    std::vector<LevelLabel> labels() const;

    void draw() override;
    int handle(int event) override;
    // The buttons keep their place at the top right.
    void resize(int x, int y, int w, int h) override;

private:
    struct Slot {
        int left, right, y;
    };
    // The first and one past the last level of the run around `level` drawn side by side: the
    // degenerate ones, and those whose lines would cover each other at this window.
    void sideBySide(const LevelColumn& c, int level, int& first, int& end) const;
    // Where each level's line lies; false for a level outside the window.
    bool slot(int column, int level, Slot& s) const;
    int plotTop() const;
    int plotBottom() const;
    int yOf(double ev) const;
    // Sets the window to [low, high] with a little room around, at least 2 eV wide.
    void showRange(double low, double high);
    void placeButtons();

    double lowEv_ = -20.0, highEv_ = 5.0;
};
