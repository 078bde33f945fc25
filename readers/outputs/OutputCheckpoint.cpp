// Saving the document before a block of a growing output file and putting it back when the
// block turns out to be cut off: only what a block can change is kept, so a save costs the
// atoms and forces of one geometry, not the whole document.
#include <algorithm>

#include "readers/outputs/OutputBlocks.h"

namespace output {

void BlockCheckpoint::save(OutputScan& scan, std::uint64_t lineStart, std::size_t startMarker) {
    const Molecule& m = scan.molecule;
    offset = lineStart;
    marker = startMarker;
    state_ = scan.state();
    frameCount_ = m.frames.size();
    haveLastFrame_ = !m.frames.empty();
    if (haveLastFrame_)
        lastFrame_ = m.frames.back();
    haveAllFrames_ = false;
    allFrames_.clear();
    allKinds_.clear();
    atoms_ = m.atoms;
    forces_ = m.forces;
    modeCount_ = m.modes.size();
    haveAllModes_ = false;
    allModes_.clear();
    modesFrame_ = m.modesFrame;
    convergenceFlags_ = m.convergenceFlags;
    hasVibrations_ = m.hasVibrations;
    hasForces_ = m.hasForces;
    hasGeometry_ = m.hasGeometry;
    scanPointCount_ = m.scanPointCount;
    graphRowCount_ = m.graphRowCount;
    lastEnergy_ = m.lastEnergy;
    lastScanValue_ = m.lastScanValue;
    scanCoordinate_ = m.scanCoordinate;
    programVersion_ = m.programVersion;
    summary_ = m.summary;
    chargeTables_ = m.chargeTables;
    orbitals_ = m.orbitals;
    if (haveOrbitalNotes_) {
        haveOrbitalNotes_ = false;
        orbitalNotes_ = OrbitalNotes{}; // a basis and coefficients are not held longer
    }
    scan.checkpoint = this;
}

// The notes are copied only for the blocks that change them, and whole: the few blocks of
// a basis or of orbitals in a file.
void BlockCheckpoint::keepOrbitalNotes(OutputScan& scan) {
    if (haveOrbitalNotes_)
        return;
    haveOrbitalNotes_ = true;
    orbitalNotes_ = scan.orbitalNotes;
}

void BlockCheckpoint::keepAllFrames(OutputScan& scan) {
    if (haveAllFrames_)
        return;
    haveAllFrames_ = true;
    allFrames_ = scan.molecule.frames;
    allKinds_ = scan.frameKinds();
    allFrames_.resize(frameCount_);
    allKinds_.resize(frameCount_);
}

void BlockCheckpoint::keepAllModes(OutputScan& scan) {
    if (haveAllModes_)
        return;
    haveAllModes_ = true;
    allModes_ = scan.molecule.modes;
    allModes_.resize(std::min(allModes_.size(), modeCount_));
}

void BlockCheckpoint::restore(OutputScan& scan) {
    Molecule& m = scan.molecule;
    scan.state() = state_;
    if (haveAllFrames_) {
        m.frames = allFrames_;
        scan.frameKinds() = allKinds_;
    } else {
        m.frames.resize(frameCount_);
        scan.frameKinds().resize(frameCount_);
        if (haveLastFrame_)
            m.frames.back() = lastFrame_;
    }
    m.atoms = atoms_;
    m.forces = forces_;
    if (haveAllModes_)
        m.modes = allModes_;
    else if (m.modes.size() > modeCount_)
        m.modes.resize(modeCount_);
    m.modesFrame = modesFrame_;
    m.convergenceFlags = convergenceFlags_;
    m.hasVibrations = hasVibrations_;
    m.hasForces = hasForces_;
    m.hasGeometry = hasGeometry_;
    m.scanPointCount = scanPointCount_;
    m.graphRowCount = graphRowCount_;
    m.lastEnergy = lastEnergy_;
    m.lastScanValue = lastScanValue_;
    m.scanCoordinate = scanCoordinate_;
    m.programVersion = programVersion_;
    m.summary = summary_;
    m.chargeTables = chargeTables_;
    m.orbitals = orbitals_;
    if (haveOrbitalNotes_) {
        haveOrbitalNotes_ = false;
        scan.orbitalNotes = std::move(orbitalNotes_);
        orbitalNotes_ = OrbitalNotes{};
    }
}

} // namespace output
