// An energy-level diagram of orbitals: one column per spin set, each level a short line at its
// energy (eV) on a labelled axis, occupied levels filled, the HOMO and LUMO named, degenerate
// levels side by side, and a click that picks a level.
#pragma once

#include <FL/Fl_Widget.H>

#include <functional>
#include <string>
#include <vector>

struct LevelColumn {
    std::string title;               // "alpha", "beta"; none for a single column
    std::vector<double> energiesEv;  // in the set's order (ascending as files give them)
    std::vector<double> occupations; // one per level, or none
    int homo = -1;                   // 0-based; -1 when nothing is occupied
};

class LevelDiagram : public Fl_Widget {
public:
    LevelDiagram(int x, int y, int w, int h);

    std::vector<LevelColumn> columns;
    std::string emptyText = "no energy levels";
    // The level drawn highlighted; -1 for none.
    int selectedColumn = -1;
    int selectedLevel = -1;

    // A click on a level: its column and index.
    std::function<void(int column, int level)> onPick;

    // Sets the energy window to the levels around each column's HOMO (and the selected level).
    void fitAroundFrontier();
    double lowEv() const { return lowEv_; }
    double highEv() const { return highEv_; }

    // The pixel at the middle of a level's line; false when it is outside the window.
    bool levelPixel(int column, int level, int& px, int& py) const;
    // The level whose line is within a few pixels of (px, py).
    bool levelAt(int px, int py, int& column, int& level) const;

    void draw() override;
    int handle(int event) override;

private:
    struct Slot {
        int left, right, y;
    };
    // Where each level's line lies; false for a level outside the window.
    bool slot(int column, int level, Slot& s) const;
    int plotTop() const;
    int plotBottom() const;
    int yOf(double ev) const;

    double lowEv_ = -20.0, highEv_ = 5.0;
};
