// The pixel scene in a window on the SDL backend, for the Xvfb test.
#include "graphics/cursors.h"
#include "graphics/pixels_scene.h"
#include "resources/graphics_images.h"
#include "support/sdl_demo_window.h"

int main() {
    RegisterGraphicsResources();
    return sdl_demo::RunDemoWindow(pixels_scene::kWidth + 40, pixels_scene::kHeight + 40, pixels_scene::kWidth,
                                   pixels_scene::kHeight, [] { pixels_scene::Draw(); },
                                   [] { StartCursorService(); });
}
