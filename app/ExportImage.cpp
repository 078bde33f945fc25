// File/Export Image: the view's picture as a PNG at the view's size or one the user gives,
// with an optional transparent background.
#include "app/ExportImage.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Int_Input.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/Commands.h"
#include "app/Session.h"
#include "view/MoleculeView.h"
#include "view/PngImage.h"

// Fails at once, without a panel line of its own, when there is no view or mayWriteFile says no.
// Otherwise it renders at the asked size and then writes the PNG; either step's error text lands
// in the panel.
bool exportImage(Session& session, const std::string& path, int width, int height, bool transparent,
                 OverwriteQuestion mayOverwrite) {
    if (!session.view || !mayWriteFile(session, path, mayOverwrite))
        return false;
    // One error string serves both steps, so whichever of exportPicture or writePng fails fills
    // it, and the PNG is not written when rendering failed.
    RgbaImage image;
    std::string error;
    if (!session.view->exportPicture(width, height, transparent, image, error) ||
        !writePng(path, image, error)) {
        session.info.append("Image not exported to " + path + ": " + error + "\n");
        return false;
    }
    session.info.append("Image " + std::to_string(width) + "x" + std::to_string(height) +
                        " exported to " + path + "\n");
    return true;
}

namespace {

// accepted stays false unless Ok is pressed. Width and height hold atoi's result unchecked:
// non-digit or empty text gives 0, so callers must check the range.
struct ExportChoice {
    bool accepted = false;
    int width = 0, height = 0;
    bool transparent = false;
};

// The size and background, asked for in a small modal dialog.
ExportChoice askSize(const MoleculeView* view) {
    ExportChoice choice;
    Fl_Window dialog(300, 130, "Export Image");
    dialog.set_modal();
    // The fields start at the view's own size, so pressing Enter exports the picture as shown.
    Fl_Int_Input width(80, 10, 70, 25, "Width:");
    Fl_Int_Input height(210, 10, 70, 25, "Height:");
    width.value(std::to_string(view->w()).c_str());
    height.value(std::to_string(view->h()).c_str());
    Fl_Check_Button transparent(80, 45, 200, 25, "Transparent background");
    Fl_Return_Button ok(60, 95, 80, 25, "Ok");
    Fl_Button cancel(160, 95, 80, 25, "Cancel");
    // Ok writes through the pointer to choice.accepted; hiding the window ends the wait loop
    // below. Closing the dialog any other way leaves accepted false, the same as Cancel.
    ok.callback(
        [](Fl_Widget* w, void* accepted) {
            *static_cast<bool*>(accepted) = true;
            w->window()->hide();
        },
        &choice.accepted);
    cancel.callback([](Fl_Widget* w, void*) { w->window()->hide(); });
    dialog.end();
    dialog.show();
    // The dialog and its widgets live on this stack frame, so the function must not return before
    // the dialog is hidden.
    while (dialog.shown())
        Fl::wait();
    choice.width = std::atoi(width.value());
    choice.height = std::atoi(height.value());
    choice.transparent = transparent.value() != 0;
    return choice;
}

} // namespace

void exportImageCallback(Fl_Widget*, void* data) {
    Session& session = sessionOf(data);
    if (!session.view)
        return;
    const ExportChoice choice = askSize(session.view);
    if (!choice.accepted)
        return;
    if (choice.width < 1 || choice.height < 1 || choice.width > MoleculeView::maximumPictureSize ||
        choice.height > MoleculeView::maximumPictureSize) {
        session.info.append(
            "Image not exported: the size must be from 1 to 4096 pixels each way\n");
        return;
    }
    std::string chosen;
    {
        Fl_File_Chooser chooser(".", "PNG Files (*.png)", Fl_File_Chooser::CREATE, "Export Image");
        chooser.show();
        while (chooser.shown())
            Fl::wait();
        if (const char* name = chooser.value())
            chosen = name;
    }
    if (chosen.empty())
        return;
    // A name without the extension gets it: "shot" becomes "shot.png", while "x.png" stays as it
    // is.
    if (chosen.size() < 4 || chosen.compare(chosen.size() - 4, 4, ".png") != 0)
        chosen += ".png";
    exportImage(session, chosen, choice.width, choice.height, choice.transparent,
                askBeforeOverwriting);
}
