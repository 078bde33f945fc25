// The About page, and the X display check. These include the toolkit's X11 header, whose
// `Atom` type would clash with the document's, so they live apart from the molecule.
#include <cstdio>

#include <string>

#include <FL/Fl_Help_Dialog.H>
#include <FL/x.H>

#include "app/Commands.h"
#include "app/MainWindow.h"
#include "app/Session.h"

namespace {

constexpr const char* aboutPage = R"(<html>
<head><title>Quilleron</title></head>
<body bgcolor="#ffffff">
<center><h1>Quilleron</h1></center>
<center><h2>A 3D OpenGL viewer for molecular structures from quantum-chemistry calculations</h2></center>
<p><font size="4">Quilleron draws molecules with OpenGL as wire frames, sticks, balls and
sticks or space-filling CPK spheres, taking them from the output of several
quantum-chemistry programs.</font></p>
<h3><font color="#0000ff" size="5">Possibilities</font></h3>
<ul>
<li><font size="4">show the geometry of a molecule;</font></li>
<li><font size="4">follow a geometry optimization or an MD trajectory;</font></li>
<li><font size="4">show normal vibrations as arrows;</font></li>
<li><font size="4">show the forces on every atom of a chosen configuration;</font></li>
<li><font size="4">save every picture it makes as a BMP or PNG file.</font></li>
</ul>
<h3><font color="#0000ff" size="5">File Formats Supported</font></h3>
<ul>
<li><font size="4">Gaussian 9x/03 output files;</font></li>
<li><font size="4">GAMESS(US) and PC GAMESS output files;</font></li>
<li><font size="4">MOPAC and AMPAC output files;</font></li>
<li><font size="4">XYZ files with Cartesian coordinates;</font></li>
<li><font size="4">Tripos Alchemy MOL files.</font></li>
</ul>
</body>
</html>
)";

} // namespace

namespace {

// The page with the view's OpenGL report below the description, as plain text.
std::string aboutPageWithReport(const std::string& report) {
    std::string escaped;
    for (char c : report) {
        if (c == '<')
            escaped += "&lt;";
        else if (c == '>')
            escaped += "&gt;";
        else if (c == '&')
            escaped += "&amp;";
        else
            escaped += c;
    }
    std::string page = aboutPage;
    const std::size_t end = page.rfind("</body>");
    if (report.empty() || end == std::string::npos)
        return page;
    return page.insert(end, "<h3>OpenGL</h3>\n<pre>" + escaped + "</pre>\n");
}

} // namespace

void aboutCallback(Fl_Widget*, void* data) {
    Session& session = sessionOf(data);
    if (!session.aboutDialog)
        session.aboutDialog = new Fl_Help_Dialog;
    session.aboutDialog->value(aboutPageWithReport(session.openGlReport).c_str());
    session.aboutDialog->show();
}

void closeAboutPage(Session& session) {
    if (session.aboutDialog)
        session.aboutDialog->hide();
}

void destroyAboutPage(Session& session) {
    delete session.aboutDialog;
    session.aboutDialog = nullptr;
}

bool openDisplay() {
    // Without an X display the toolkit would end the process with a terse message of its own.
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("quilleron: cannot open an X display; run it under Xvfb, for example "
                   "xvfb-run -a ./run-viewer.sh\n",
                   stderr);
        return false;
    }
    fl_open_display(display);
    return true;
}
