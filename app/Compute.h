// The Compute menu: MINDO/3 heat of formation, geometry optimisation, harmonic frequencies and
// orbitals of the shown geometry, run in the window with the engine, and File > Reload.
#pragma once

#include <string>

class Fl_Widget;
struct Session;

// Heat of formation of the shown geometry: one line in the information panel. It runs beside
// the window, as the orbitals do: a progress line meanwhile, and Stop ends it.
void heatOfFormationCallback(Fl_Widget*, void* session);
// Optimises the shown geometry into a document of its own whose frames are the steps, shown as
// they come; the window stays responsive and Stop ends the run, keeping the steps so far.
void optimiseGeometryCallback(Fl_Widget*, void* session);
// Frequencies and normal modes at the shown geometry into a document of its own, shown in the
// Vibrations panel; a progress line meanwhile, and Stop ends the run without modes.
void frequenciesCallback(Fl_Widget*, void* session);
// The MINDO/3 orbitals (or the extended Hueckel ones of bond perception) of the shown geometry
// into a document of its own, listed and drawn in the Orbitals tab; computed beside the window
// with a progress line and Stop. When the engine refuses the structure, one panel line says why.
void orbitalsCallback(Fl_Widget*, void* session);
void huckelOrbitalsCallback(Fl_Widget*, void* session);
// Asks for the net charge the commands use.
void chargeCallback(Fl_Widget*, void* session);
// The charge as the dialog's text gives it: an integer from -100 to 100, blanks around it
// allowed. Says in the information panel what was set, or why the text was not taken.
bool setComputeCharge(Session& session, const std::string& text);
// Ends the running job; nothing when none runs.
void stopJobCallback(Fl_Widget*, void* session);
// Reads the current file again: its own frames and modes come back in place of a computed
// document.
void reloadCallback(Fl_Widget*, void* session);

// Stops a job running beside the window and waits for its thread (the window is going).
void releaseComputeJob(Session& session);

// Whether an engine job is running.
bool isJobRunning(const Session& session);
// Called by the running job after every optimisation step or frequency displacement (a test's
// way to act at a known point); nullptr for none.
void setJobStepHook(Session& session, void (*hook)(int done));
