// The view's picture at any size up to 4096 x 4096: drawn by the renderer into a frame-buffer
// object of the view's own context, so that nothing shows on screen meanwhile.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include "view/MoleculeView.h"
#include "view/Picture.h"
#include "view/Scene.h"

// Builds a frame buffer of the requested size from a colour and a depth render buffer in the
// view's own context, draws into it with the view's camera set to that size, then deletes it and
// restores the window's state. False, with a message in `error`, for a size outside 1 to the
// maximum, a view not shown, or a frame buffer OpenGL cannot complete.
bool MoleculeView::exportPicture(int width, int height, bool transparent, RgbaImage& image,
                                 std::string& error) {
    if (width < 1 || height < 1 || width > maximumPictureSize || height > maximumPictureSize) {
        error = "the size must be from 1 to 4096 pixels each way";
        return false;
    }
    if (!shown()) {
        error = "the view is not shown";
        return false;
    }
    make_current();
    GLuint frameBuffer = 0, colour = 0, depth = 0;
    glGenFramebuffers(1, &frameBuffer);
    glGenRenderbuffers(1, &colour);
    glGenRenderbuffers(1, &depth);
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    // A size the driver cannot hold leaves the frame buffer incomplete; nothing is drawn then, but
    // the cleanup below still runs.
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        // Makes pixels read back in this context come from the frame buffer's colour attachment
        // rather than the window.
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        // A copy of the camera, so only the picture gets the new size and the on-screen view keeps
        // its own.
        Camera pictureCamera = camera();
        pictureCamera.width = width;
        pictureCamera.height = height;
        image = Renderer::renderPicture(scene(), pictureCamera, transparent);
    }
    // Runs whether or not the picture was drawn, so neither the buffers nor the binding outlast
    // the call.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &depth);
    glDeleteRenderbuffers(1, &colour);
    glDeleteFramebuffers(1, &frameBuffer);
    // Back to the window's own buffers and projection.
    glReadBuffer(GL_BACK);
    setupGL();
    if (!complete)
        error = "OpenGL offers no off-screen buffer of that size";
    return complete;
}
