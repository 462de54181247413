// The test card in a window on the SDL backend, for the Xvfb test: the
// window's paint draws it through a window port.
#include "support/sdl_demo_window.h"
#include "support/test_card.h"

int main() {
    return sdl_demo::RunDemoWindow(test_card::kWidth, test_card::kHeight, test_card::kWidth, test_card::kHeight,
                                   [] { test_card::DrawTestCard(); });
}
