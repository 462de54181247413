// Renders one card of a stack file to a PNG without a display: the card
// view draws the card and its background with every part in layer order
// into an offscreen image, copied at the scale as a card window paints it.
//
//   card_render --stack FILE [--card N] [--scale S] OUT.png
//
// N counts from 1 (the first card by default); S is 1, 2, 4, 8, 16 or 32
// (magnified, a grid from 4 up) or -2 ... -32 (reduced).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "graphics/drawing_port.h"
#include "objects/card_object.h"
#include "objects/persistent_operations.h"
#include "objects/stack_object.h"
#include "platform/gfx/surface.h"
#include "platform/util/errors.h"
#include "script/engine_imports.h"
#include "script/registries.h"
#include "shell/card_view.h"
#include "shell/class_table.h"
#include "shell/window_peer.h"
#include "stackdb/codec/block_codec.h"
#include "stackdb/keva.h"
#include "stackdb/keva_constants.h"
#include "stackdb/keva_imports.h"
#include "support/script_engine_setup.h"

namespace {

void Usage() {
    std::fprintf(stderr,
                 "usage: card_render --stack FILE [--card N] [--scale S] OUT.png\n"
                 "Draws card N (from 1; the first card by default) of the stack file at scale S\n"
                 "(1, 2, 4 ... 32 magnify, -2 ... -32 reduce) and writes it as a PNG.\n");
}

// Writes a length byte followed by the characters, with no closing null: "ab" becomes 2, 'a', 'b'.
// The length has to fit in one byte, so 255 characters is the limit and the buffer needs 256
// bytes.
bool Counted(const std::string& text, unsigned char* counted) {
    if (text.size() > 255) return false;
    counted[0] = uint8_t(text.size());
    std::memcpy(counted + 1, text.data(), text.size());
    return true;
}

// The sign only chooses between magnifying and reducing, so the size alone is checked: -4 passes,
// 3 and 0 do not.
bool ValidScale(int s) {
    const int m = s < 0 ? -s : s;
    return m == 1 || m == 2 || m == 4 || m == 8 || m == 16 || m == 32;
}

}  // namespace

int main(int argc, char** argv) {
    std::string stackFile;
    std::string out;
    int cardNumber = 1;
    int scale = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that stands last without its value fails this test and ends in the branch for
        // unknown options. A value is taken together with its option, so the -2 of "--scale -2" is
        // not mistaken for an option itself.
        if (arg == "--stack" && i + 1 < argc) {
            stackFile = argv[++i];
        } else if (arg == "--card" && i + 1 < argc) {
            // atoi gives 0 for text that is not a number, which the check after the loop turns
            // down, as it does for the scale.
            cardNumber = std::atoi(argv[++i]);
        } else if (arg == "--scale" && i + 1 < argc) {
            scale = std::atoi(argv[++i]);
        } else if (arg == "-h" || arg == "--help") {
            Usage();
            return 0;
        } else if (!arg.empty() && arg[0] == '-') {
            Usage();
            return 2;
        } else {
            out = arg;
        }
    }
    // A wrong command line ends with 2; failures further on end with 1.
    if (stackFile.empty() || out.empty() || cardNumber < 1 || !ValidScale(scale)) {
        Usage();
        return 2;
    }
    unsigned char path[256];
    if (!Counted(stackFile, path)) {
        std::fprintf(stderr, "card_render: the path is too long\n");
        return 1;
    }
    GraphicsInit(nullptr, nullptr);
    if (RegisterBuiltinClasses() != 0 || !IsScriptEngineInitialised()) {
        std::fprintf(stderr, "card_render: the classes did not start\n");
        return 1;
    }
    test_support::InstallProgramImports();

    int status = 0;
    // The message goes to the class, as there is no stack object yet. The stack is opened
    // read-only, and null means it could not be opened.
    auto stack = reinterpret_cast<ObjectHandle>(SendClass<OpenRootMethod>(StackClass, kSelOpenRoot, 0u, kOpenReadOnly, path));
    ObjectHandle card = nullptr;
    if (stack == nullptr) {
        unsigned char text[256] = {0};
        // If no error text is available, or it is empty, a fixed one is stored in the same counted
        // form, so the print below handles both alike.
        if (!GetUtilityErrorText(text) || text[0] == 0) {
            static const char kCantOpen[] = "can't open stack";
            text[0] = uint8_t(sizeof kCantOpen - 1);
            std::memcpy(text + 1, kCantOpen, sizeof kCantOpen - 1);
        }
        // The text has no closing null, so its length byte is passed as the precision.
        std::fprintf(stderr, "card_render: %s: %.*s\n", stackFile.c_str(), int(text[0]), text + 1);
        status = 1;
    } else {
        // Cards count from 0 here but from 1 on the command line, so --card 1 asks for number 0.
        card = reinterpret_cast<ObjectHandle>(
            Send<SubObjectByNumberMethod>(stack, kSelGetSubObjectByNumber, CardClass, intptr_t(0), cardNumber - 1));
        if (card == nullptr) {
            std::fprintf(stderr, "card_render: %s has no card %d\n", stackFile.c_str(), cardNumber);
            status = 1;
        }
    }
    if (card != nullptr) {
        auto view = reinterpret_cast<ObjectHandle>(SendClass<ClassOperationMethod>(CardViewClass, kSelNew));
        // The view draws its model, so the card is set before the image is rendered.
        Send<SetModelMethod>(view, kSelSetModel, card);
        std::unique_ptr<gfx::Surface> image = RenderViewImage(view, int16_t(scale));
        if (image == nullptr || !gfx::WritePng(*image, out)) {
            std::fprintf(stderr, "card_render: cannot write %s\n", out.c_str());
            status = 1;
        }
        // The view lets go of the card before either is released, so it is not left with a card
        // that may be gone.
        Send<SetModelMethod>(view, kSelSetModel, static_cast<ObjectHandle>(nullptr));
        Release(view);
        Release(card);
    }
    if (stack != nullptr) {
        // The stack's cards leave the cache while the stack still exists; its release comes after.
        _GTN_CACHEREMOVESTACKCARDS(stack);
        Release(stack);
    }
    // Failures to open the stack, find the card or write the image only set the status, so they
    // all come through this shutdown too.
    _GTN_TERMSTACKDATABASE();
    ShutdownScriptEngine();
    FreeAllClasses();
    GraphicsTerm();
    return status;
}
