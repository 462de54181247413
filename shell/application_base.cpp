// Application (Appl): Run and Quit of the generic application.
#include "shell/application_base.h"

#include "objects/class_registration.h"

ClassRecord* ApplicationClass = nullptr;

namespace {

intptr_t Appl_Run(Application*) { return 0; }
intptr_t Appl_Quit(Application*) { return 0; }
intptr_t Appl_Nothing(Application*) { return 0; }
intptr_t Appl_NoCommand(Application*, uint16_t, uint32_t, void*) { return 0; }
intptr_t Appl_Free(Application* self) {
    ObjectHandle menuBar = self->menuBar;
    self->menuBar = nullptr;
    Release(menuBar);
    return SendSuper<OperationMethod>(ApplicationClass, self, kSelFree);
}
intptr_t Appl_Init(Application* self) { return SendSuper<OperationMethod>(ApplicationClass, self, kSelInit); }
intptr_t Appl_InitClass(ClassRecord* classRecord) {
    ApplicationClass = classRecord;
    return 0;
}

// The menu bar and the quit command come with the frame and its menus.
const MethodBinding kApplicationOperations[] = {
    Bind<&Appl_Run>(kSelRun),
    Bind<&Appl_Quit>(kSelQuit),
    Bind<&Appl_Nothing>(SelectorOf("GetName")),
    Bind<&Appl_NoCommand>(SelectorOf("CmdQuit")),
    Bind<&Appl_Nothing>(SelectorOf("GetActiveTarget")),
    Bind<&Appl_Nothing>(SelectorOf("GetLocalMenubar")),
    Bind<&Appl_Nothing>(SelectorOf("GetGlobalMenubar")),
    Bind<&Appl_Nothing>(SelectorOf("GetMenubar")),
    Bind<&Appl_Nothing>(SelectorOf("SetLocalMenubar")),
    Bind<&Appl_NoCommand>(SelectorOf("CmdUserMenuItem")),
    Bind<&Appl_Nothing>(SelectorOf("ApplicationHook")),
};
const MethodBinding kApplicationOverrides[] = {
    Bind<&Appl_Init>(kSelInit),
    Bind<&Appl_Free>(kSelFree),
    Bind<&Appl_InitClass>(kSelInitClass),
};

}  // namespace

const ClassRegistration kApplicationRegistration = {
    &ApplicationClass, kCommandHandlerClassDataSize, sizeof(Application),
    kApplicationOperations, kApplicationOverrides, &Appl_InitClass, nullptr,
};
