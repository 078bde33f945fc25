// The session's document: one way in for every document, one notification out, and the one
// instance of the shell's process-wide entry.
#include "app/Session.h"

#include "app/AppState.h"
#include "model/Molecule.h"
#include "view/MoleculeView.h"

AppState appState;

void Session::replaceDocument(std::unique_ptr<Molecule> document, DocumentCamera camera) {
    if (!document)
        document = std::make_unique<Molecule>();
    // A running job sees that its document went and stops.
    if (job.document && job.document == molecule)
        job.document = nullptr;
    delete molecule;
    molecule = document.release();
    ++documentSerial;
    if (view && camera != DocumentCamera::keep) {
        // The fit centres what the view shows, so it follows the turn.
        if (camera == DocumentCamera::fitAndOrient)
            view->orientToMolecule();
        view->fitToMolecule();
        // GL calls need the view's context; before the view is shown its first paint sets
        // the GL state up anyway.
        if (view->shown()) {
            view->make_current();
            view->setupGL();
        }
    }
    documentChanged(DocumentChange::replaced);
    redraw();
}

void Session::releaseDocument() {
    if (job.document && job.document == molecule)
        job.document = nullptr;
    delete molecule;
    molecule = nullptr;
    ++documentSerial;
}

void Session::documentChanged(DocumentChange change) {
    // A listener may add another; the ones there now are told.
    const std::size_t count = documentListeners.size();
    for (std::size_t i = 0; i < count; ++i) {
        const auto listener = documentListeners[i];
        listener(*this, change);
    }
}

void Session::redraw() {
    if (view)
        view->redraw();
}

std::string Session::fileBaseName() const {
    std::string name = fileName;
    const std::size_t slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name = name.substr(0, dot);
    return name.empty() ? "molecule" : name;
}
