// The display switches a picture is drawn with: the styles of the Render, Atoms and Bonds
// menus and the tessellation of the quality setting.
#pragma once

struct DisplaySettings {
    int showAxes = 0;
    int perspective = 0;
    int atomsOff = 0;
    int cpkAtoms = 0;
    int showNumbers = 0;
    int showMarked = 0;
    int bondsOff = 0;
    int colourBonds = 0;
    int showCell = 1;    // the unit cell of a periodic document (Render/Unit Cell)
    int atomDetail = 32; // sphere slices
    int bondDetail = 16; // cylinder slices
};
