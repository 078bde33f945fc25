// Intensities as shown, the spectrum's sticks and broadened curve, and its CSV export.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/Spectrum.h"
#include "model/Vibrations.h"

namespace {

VibrationMode mode(double frequency, double intensity, IntensityKind kind, int imaginary = 0,
                   bool rigid = false) {
    VibrationMode m;
    m.frequency = frequency;
    m.intensity = intensity;
    m.intensityKind = kind;
    m.imaginary = imaginary;
    m.translationOrRotation = rigid;
    return m;
}

// The area under the sampled curve (1 cm^-1 steps).
double area(const std::vector<SpectrumPoint>& curve) {
    double sum = 0.0;
    for (const SpectrumPoint& p : curve)
        sum += p[1];
    return sum;
}

TEST(ShownIntensity, EachProgramsUnit) {
    const std::vector<VibrationMode> modes = {
        mode(1000, 50.0, IntensityKind::kmPerMol),
        mode(1100, 2.0, IntensityKind::debyeSquaredPerAmuAngstromSquared),
        mode(1200, 3.0, IntensityKind::none),
    };
    const std::vector<double> shown = shownIntensities(modes);
    EXPECT_DOUBLE_EQ(shown[0], 50.0);
    EXPECT_DOUBLE_EQ(shown[1], 2.0 * 42.2561);
    EXPECT_DOUBLE_EQ(shown[2], 0.0); // no intensity printed
    EXPECT_DOUBLE_EQ(shownIntensity(modes, 1), shown[1]);
    EXPECT_DOUBLE_EQ(shownIntensity(modes, 7), 0.0);
    EXPECT_STREQ(intensityUnitLabel(modes), "km/mol");
}

TEST(ShownIntensity, MopacSquaredTransitionDipolesRelativeToTheStrongestVibration) {
    // h2o-force.out's T-DIPOLEs, plus a rigid mode whose dipole is larger and does not count.
    const std::vector<VibrationMode> modes = {
        mode(1397.86, 0.5294, IntensityKind::mopacTransitionDipole),
        mode(2809.36, 1.2584, IntensityKind::mopacTransitionDipole),
        mode(2857.09, 0.3915, IntensityKind::mopacTransitionDipole),
        mode(5.0, 3.0, IntensityKind::mopacTransitionDipole, 0, true),
    };
    const std::vector<double> shown = shownIntensities(modes);
    EXPECT_NEAR(shown[0], 0.5294 * 0.5294 / (1.2584 * 1.2584), 1e-12);
    EXPECT_DOUBLE_EQ(shown[1], 1.0);
    EXPECT_NEAR(shown[2], 0.3915 * 0.3915 / (1.2584 * 1.2584), 1e-12);
    EXPECT_DOUBLE_EQ(shownIntensity(modes, 2), shown[2]);
    EXPECT_STREQ(intensityUnitLabel(modes), "relative (MOPAC)");
    EXPECT_STREQ(intensityUnitLabel(IntensityKind::debyeSquaredPerAmuAngstromSquared), "km/mol");
}

TEST(Spectrum, SticksLeaveOutImaginaryAndRigidModesAndAreScaled) {
    const std::vector<VibrationMode> modes = {
        mode(500, 10, IntensityKind::kmPerMol, 1),      // imaginary
        mode(20, 10, IntensityKind::kmPerMol, 0, true), // a rotation
        mode(1600, 1, IntensityKind::debyeSquaredPerAmuAngstromSquared),
        mode(3000, 20, IntensityKind::kmPerMol),
    };
    const std::vector<SpectrumStick> sticks = spectrumSticks(modes, 0.96);
    ASSERT_EQ(sticks.size(), 2u);
    EXPECT_EQ(sticks[0].mode, 2u);
    EXPECT_DOUBLE_EQ(sticks[0].wavenumber, 1600 * 0.96);
    EXPECT_DOUBLE_EQ(sticks[0].intensity, 42.2561);
    EXPECT_EQ(sticks[1].mode, 3u);

    // The curve peaks at the scaled stick, not the printed frequency.
    SpectrumSettings settings;
    settings.scale = 0.96;
    const auto curve = spectrumCurve({mode(3000, 20, IntensityKind::kmPerMol)}, settings);
    std::size_t peak = 0;
    for (std::size_t i = 0; i < curve.size(); ++i)
        if (curve[i][1] > curve[peak][1])
            peak = i;
    EXPECT_DOUBLE_EQ(curve[peak][0], 2880.0);
    // Nothing is plotted for an imaginary mode alone.
    const auto empty = spectrumCurve({mode(500, 10, IntensityKind::kmPerMol, 1)}, {});
    EXPECT_EQ(area(empty), 0.0);
}

// Each band's area over the line is its intensity: an isolated band sampled at 1 cm^-1
// holds it to 1 %, for both shapes and the default and a wide width. (The Lorentzian's tails
// beyond the plotted range hold about 0.5 % at 30 cm^-1.)
TEST(Spectrum, AreaOfAnIsolatedBandIsItsIntensity) {
    struct Case {
        LineShape shape;
        double fwhm;
        double centre;
    };
    const Case cases[] = {
        {LineShape::lorentzian, 30, 2000.0}, {LineShape::gaussian, 30, 2000.0},
        {LineShape::lorentzian, 8, 1234.56}, {LineShape::gaussian, 8, 1234.56},
        {LineShape::gaussian, 200, 2000.0},  {LineShape::gaussian, 2, 1500.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(lineShapeName(c.shape)) + " " + std::to_string(c.fwhm));
        SpectrumSettings settings;
        settings.lineShape = c.shape;
        settings.fwhm = c.fwhm;
        const double intensity = 87.5;
        const auto curve =
            spectrumCurve({mode(c.centre, intensity, IntensityKind::kmPerMol)}, settings);
        EXPECT_NEAR(area(curve), intensity, 0.01 * intensity);
    }
}

TEST(Spectrum, LineShapesHaveTheirWidthAndUnitArea) {
    for (LineShape shape : {LineShape::lorentzian, LineShape::gaussian}) {
        SCOPED_TRACE(lineShapeName(shape));
        const double peak = lineShapeValue(shape, 30.0, 0.0);
        EXPECT_NEAR(lineShapeValue(shape, 30.0, 15.0), peak / 2, 1e-12);
        EXPECT_NEAR(lineShapeValue(shape, 30.0, -15.0), peak / 2, 1e-12);
    }
    // Peak heights of the normalised shapes: 2/(pi w) and 2 sqrt(ln 2 / pi) / w.
    EXPECT_NEAR(lineShapeValue(LineShape::lorentzian, 30.0, 0.0), 2.0 / (M_PI * 30.0), 1e-15);
    EXPECT_NEAR(lineShapeValue(LineShape::gaussian, 30.0, 0.0),
                2.0 * std::sqrt(std::log(2.0) / M_PI) / 30.0, 1e-15);
}

TEST(Spectrum, RangeAndSettings) {
    // From 0 to max(largest + 200, 4000) at every 1 cm^-1.
    const auto low = spectrumCurve({mode(1000, 1, IntensityKind::kmPerMol)}, {});
    ASSERT_EQ(low.size(), 4001u);
    EXPECT_EQ(low.front()[0], 0.0);
    EXPECT_EQ(low.back()[0], 4000.0);
    EXPECT_EQ(low[1234][0], 1234.0);
    const auto high = spectrumCurve({mode(4100.4, 1, IntensityKind::kmPerMol)}, {});
    EXPECT_EQ(high.back()[0], 4301.0); // 4300.4 rounded up to the next sample
    // A frequency no molecule has cannot ask for billions of samples.
    const auto absurd = spectrumCurve({mode(1e12, 1, IntensityKind::kmPerMol)}, {});
    EXPECT_EQ(absurd.back()[0], maxSpectrumUpperEnd);

    SpectrumSettings wild;
    wild.fwhm = 0.01;
    wild.scale = 7.0;
    EXPECT_EQ(clampedSettings(wild).fwhm, SpectrumSettings::minFwhm);
    EXPECT_EQ(clampedSettings(wild).scale, SpectrumSettings::maxScale);
    wild.fwhm = NAN;
    wild.scale = INFINITY;
    EXPECT_EQ(clampedSettings(wild).fwhm, SpectrumSettings::defaultFwhm);
    EXPECT_EQ(clampedSettings(wild).scale, 1.0);
    const SpectrumSettings defaults;
    EXPECT_EQ(defaults.lineShape, LineShape::lorentzian);
    EXPECT_EQ(defaults.fwhm, 30.0);
    EXPECT_EQ(defaults.scale, 1.0);
}

TEST(Spectrum, CsvExport) {
    const std::vector<SpectrumPoint> curve = {{0.0, 0.0}, {1.0, 0.25}, {2.0, 1.5e-7}};
    EXPECT_EQ(spectrumCsv(curve, "km/mol"),
              "wavenumber (cm-1),absorbance (km/mol per cm-1)\n0,0\n1,0.25\n2,1.5e-07\n");
    const std::string path =
        (std::filesystem::temp_directory_path() / "quilleron-spectrum-test.csv").string();
    ASSERT_TRUE(writeSpectrumCsv(path, curve, "relative (MOPAC)"));
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "wavenumber (cm-1),absorbance (relative (MOPAC) per cm-1)");
    std::remove(path.c_str());
    EXPECT_FALSE(writeSpectrumCsv("/nonexistent-folder/x.csv", curve, "km/mol"));
}

} // namespace
