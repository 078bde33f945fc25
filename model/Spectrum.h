// The infrared spectrum of a document's normal modes: one stick per real vibration and the
// curve those sticks broaden into, sampled for plotting and for export.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "model/Molecule.h"

enum class LineShape { lorentzian, gaussian };

struct SpectrumSettings {
    static constexpr double defaultFwhm = 30.0; // cm^-1
    static constexpr double minFwhm = 1.0;
    static constexpr double maxFwhm = 200.0;
    static constexpr double minScale = 0.5;
    static constexpr double maxScale = 1.5;

    LineShape lineShape = LineShape::lorentzian;
    double fwhm = defaultFwhm; // full width at half maximum of every band, cm^-1
    double scale = 1.0;        // frequency scale factor, applied to sticks and curve
};

// The settings with the width and the scale factor brought into their ranges (a value that
// is not a number gives the default).
SpectrumSettings clampedSettings(const SpectrumSettings& settings);

const char* lineShapeName(LineShape shape); // "lorentzian" or "gaussian"

struct SpectrumStick {
    std::size_t mode = 0;    // index into the document's modes
    double wavenumber = 0.0; // cm^-1, scaled
    double intensity = 0.0;  // as shown (model/Vibrations.h): km/mol, or relative for MOPAC
};

// One stick per plotted mode (no imaginary mode, no translation or rotation), in mode order.
std::vector<SpectrumStick> spectrumSticks(const std::vector<VibrationMode>& modes, double scale);

// The upper end of the plot's wavenumber axis (which starts at 0): the largest stick + 200,
// at least 4000 cm^-1, and at most `maxSpectrumUpperEnd`, far above any molecular vibration,
// so that a file with absurd frequencies cannot ask for billions of samples.
inline constexpr double maxSpectrumUpperEnd = 20000.0;
double spectrumUpperEnd(const std::vector<SpectrumStick>& sticks);

// The line shape with unit area over the whole line, at `offset` cm^-1 from the band centre.
double lineShapeValue(LineShape shape, double fwhm, double offset);

// The broadened curve at one wavenumber: each band normalised so that its area is the
// stick's intensity, so the value is in km/mol per cm^-1 (relative per cm^-1 for MOPAC).
double spectrumValue(const std::vector<SpectrumStick>& sticks, const SpectrumSettings& settings,
                     double wavenumber);

using SpectrumPoint = std::array<double, 2>; // wavenumber (cm^-1), value

// The curve of the document's modes at every 1 cm^-1 from 0 to the plot's upper end (both
// included). The settings are clamped first.
std::vector<SpectrumPoint> spectrumCurve(const std::vector<VibrationMode>& modes,
                                         const SpectrumSettings& settings);

// The curve as CSV text: a heading line, then "wavenumber,absorbance" rows. `unit` names the
// intensity unit (model/Vibrations.h) for the heading.
std::string spectrumCsv(const std::vector<SpectrumPoint>& curve, const std::string& unit);
// Writes that text through the atomic file writer (model/AtomicFile.h); false when the file
// cannot be written, with the reason in `error` when given.
bool writeSpectrumCsv(const std::string& path, const std::vector<SpectrumPoint>& curve,
                      const std::string& unit, std::string* error = nullptr);
