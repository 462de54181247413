// Command handlers, views and component views over the registered classes:
// the slots and their focus, command search, key forwarding; a view's model
// as a dependent, its parent link, rectangle and active flag, requests passed
// up the tree; a part view's hit testing, visibility and the right button
// reported to its part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stackdb/contracts/class_ids.h"
#include "shell/class_table.h"
#include "script/registries.h"
#include "shell/command_handler.h"
#include "shell/component_view.h"
#include "shell/views.h"

namespace {

// ---- Doubles: a container recording what reaches it, a model with a
// rectangle, an enable flag and the event report.

struct Request {
    // Names the override that was reached: "invalidate", "invalidate2" or "rectchanged".
    std::string what;
    PortRect rect;
    ObjectHandle view;
};
// All three recording overrides append here in order of arrival, so an index is also a call order.
// Tests clear it right before the step they measure.
std::vector<Request> g_requests;

// The rectangle is copied, since the sender's pointer need only live through the call. The view is
// stored without a retain, so a recorded handle is good for comparing and must not be released.
intptr_t Box_InvalidateViewRect(ViewContainer*, const PortRect* rect, ObjectHandle view) {
    g_requests.push_back({"invalidate", *rect, view});
    return 0;
}
// Only the second rectangle is kept. The different name lets a test tell this form from the one
// with a single rectangle.
intptr_t Box_InvalidateViewRects(ViewContainer*, const PortRect*, const PortRect* b, ObjectHandle view) {
    g_requests.push_back({"invalidate2", *b, view});
    return 0;
}
intptr_t Box_RectChanged(ViewContainer*, ObjectHandle view, const PortRect* rect) {
    g_requests.push_back({"rectchanged", *rect, view});
    return 0;
}
// Answers a fixed point and 1. A view that has no parent to ask answers 0, so the two cases cannot
// be confused.
intptr_t Box_GetMouseLoc(ViewContainer*, PortPoint* point) {
    *point = PortPoint{5, 6};
    return 1;
}

// The header comes first so that a pointer to the model also serves as its object handle. The
// remaining fields are plain storage which tests write directly; no change is announced by doing
// so.
struct Model {
    ObjectHeader header;
    PortRect rect;
    uint8_t enabled;
};
std::vector<std::pair<Selector, int16_t>> g_events;
intptr_t Model_GetRectangle(Model* self, PortRect* out) {
    *out = self->rect;
    return 0;
}
intptr_t Model_GetEnable(Model* self) { return self->enabled; }
// Keeps the selector and click count as a pair, so a whole sequence of events can be compared in
// one check.
intptr_t Model_NotifyEvent(Model*, Selector event, int16_t clicks) {
    g_events.push_back({event, clicks});
    return 0;
}

// A handler that takes one command and one key.
struct Taker {
    CommandHandler handler;
};
constexpr Selector kSelCmdTest = SelectorOf("CmdTest");
int g_keys = 0;
// A query accepts only argument 1; a mode other than the query succeeds whatever the argument is.
// A search with argument 2 therefore passes this handler by although it has the command.
intptr_t Taker_CmdTest(Taker*, uint16_t mode, uint32_t argument, void*) {
    return mode == kCommandQuery ? (argument == 1 ? 1 : 0) : 1;
}
// Answering 1 marks the key as taken, which sets it apart from the 0 the base gives at the end of
// a chain.
intptr_t Taker_KeyPressed(Taker*, uint8_t, uint16_t, uint8_t) {
    ++g_keys;
    return 1;
}

// These records are valid only between SetUp and TearDown: the class table is freed around each
// test and SetUp registers the classes anew.
ClassRecord* g_boxClass = nullptr;
ClassRecord* g_modelClass = nullptr;
ClassRecord* g_takerClass = nullptr;

class ViewsTest : public ::testing::Test {
protected:
    // The class table is emptied and the built-in class pointers forgotten before registering, so
    // no test starts with records of the one before. The built-in classes must exist first,
    // because two of the doubles name them as superclass.
    void SetUp() override {
        FreeAllClasses();
        ForgetBuiltinClasses();
        ASSERT_EQ(RegisterBuiltinClasses(), 0);
        ASSERT_NE(CommandHandlerClass, nullptr);
        ASSERT_NE(ViewContainerClass, nullptr);
        ASSERT_NE(ViewClass, nullptr);
        ASSERT_NE(ComponentViewClass, nullptr);
        // The container class already answers these four messages, so they are passed as overrides
        // and not as new methods.
        MethodBinding boxOverrides[] = {
            Bind<&Box_InvalidateViewRect>(kSelInvalidateViewRect),
            Bind<&Box_InvalidateViewRects>(kSelInvalidateViewRects),
            Bind<&Box_RectChanged>(kSelRectChanged),
            Bind<&Box_GetMouseLoc>(kSelGetMouseLoc),
        };
        // The counts 0 and 4 stand for new methods and overrides and must match the lengths of the
        // two arrays passed at the end. Adding a binding means raising its count too.
        g_boxClass = _GTN_NEWCLASS2(ClassIdOf("tBox"), ViewContainerClass, kCommandHandlerClassDataSize, 0, 4,
                                    sizeof(ViewContainer), 0, nullptr, boxOverrides);
        MethodBinding modelOps[] = {
            Bind<&Model_GetRectangle>(kSelGetRectangle),
            Bind<&Model_GetEnable>(kSelGetEnable),
            Bind<&Model_NotifyEvent>(kSelNotifyEvent),
        };
        // Built straight on the root class, where these three messages are new: the counts are 3
        // and 0. Not being derived from the component base matters to the left button test.
        g_modelClass = _GTN_NEWCLASS2(ClassIdOf("tMdl"), _CTN_OBJECT, kObjectClassDataSize, 3, 0, sizeof(Model), 0,
                                      modelOps, nullptr);
        // CmdTest is unknown to the superclass and goes into the new methods, while KeyPressed
        // replaces one the base has. Hence one binding in each list.
        MethodBinding takerOps[] = {Bind<&Taker_CmdTest>(kSelCmdTest)};
        MethodBinding takerOverrides[] = {Bind<&Taker_KeyPressed>(kSelKeyPressed)};
        g_takerClass = _GTN_NEWCLASS2(ClassIdOf("tTak"), CommandHandlerClass, kCommandHandlerClassDataSize, 1, 1,
                                      sizeof(Taker), 0, takerOps, takerOverrides);
        // A failed registration stops the test here, before an object could be made from a null
        // class.
        ASSERT_NE(g_boxClass, nullptr);
        ASSERT_NE(g_modelClass, nullptr);
        ASSERT_NE(g_takerClass, nullptr);
        // The recorders are globals and outlive the fixture, so what an earlier test left in them
        // has to go.
        g_requests.clear();
        g_events.clear();
        g_keys = 0;
    }
    // Order matters. The handler slots hold references of their own and let go first, then the
    // fixture drops its references, and the class records are freed last, when the objects built
    // on them have been released.
    void TearDown() override {
        SendClass<intptr_t()>(CommandHandlerClass, kSelReleaseAllHandlers);
        // Newest first, so an object made later, such as a view, goes before the model made ahead
        // of it.
        for (auto it = held_.rbegin(); it != held_.rend(); ++it) Release(*it);
        held_.clear();
        ShutdownScriptEngine();
        FreeAllClasses();
        ForgetBuiltinClasses();
    }
    // The object's first reference goes to held_ and the returned pointer is borrowed, so a test
    // must not release it. The check is an EXPECT because the ASSERT macros work only in functions
    // returning void.
    template <class T = void>
    T* Make(ClassRecord* c) {
        T* object = NewObject<T>(c);
        EXPECT_NE(object, nullptr);
        held_.push_back(object);
        return object;
    }
    Model* MakeModel(PortRect rect, bool enabled = true) {
        Model* model = Make<Model>(g_modelClass);
        model->rect = rect;
        model->enabled = enabled ? 1 : 0;
        return model;
    }
    // Holds one reference for each object made, released in TearDown.
    std::vector<void*> held_;
};

bool Same(const PortRect& a, const PortRect& b) { return EqualPortRects(a, b); }

// ---- Command handlers

TEST_F(ViewsTest, ActivatingPutsHandlersIntoTheirSlotsAndMovesTheFocus) {
    auto* document = Make<CommandHandler>(CommandHandlerClass);
    auto* palette = Make<CommandHandler>(CommandHandlerClass);
    auto* dialog = Make<CommandHandler>(CommandHandlerClass);
    // The slot field decides where activation puts a handler, so it is set beforehand. The first
    // handler keeps its initial value, which the check below shows to be the document slot.
    palette->slot = kPaletteSlot;
    dialog->slot = kModalSlot;
    Send<HandlerFlagMethod>(document, kSelSetActive, uint8_t(1));
    EXPECT_EQ(FocusSlot(), kDocumentSlot);
    EXPECT_EQ(document->header.referenceCount, 2);   // the slot holds it
    Send<HandlerFlagMethod>(palette, kSelSetActive, uint8_t(1));
    EXPECT_EQ(FocusSlot(), kPaletteSlot);
    EXPECT_TRUE(IsActiveHandler(palette));
    // A dialog leaves the focus slot alone but is the current target.
    ActivateHandler(dialog);
    EXPECT_EQ(FocusSlot(), kPaletteSlot);
    // The answer comes with a reference for the caller, hence the release after the comparison.
    // The same goes for SlotHandler and OtherSlotHandler when they return a handler.
    ObjectHandle target = CurrentCommandTarget();
    EXPECT_EQ(target, dialog);
    Release(target);
    // While the dialog is up no other handler is offered, and the palette no longer counts as
    // active although the focus slot is still its own.
    EXPECT_EQ(OtherSlotHandler(), nullptr);
    EXPECT_TRUE(IsActiveHandler(dialog));
    EXPECT_FALSE(IsActiveHandler(palette));
    // The dialog has no next handler, so its slot becomes empty. With the focus still on the
    // palette, the document handler is the other one again.
    DeactivateHandler(dialog);
    ObjectHandle modal = SlotHandler(kModalSlot);
    EXPECT_EQ(modal, nullptr);
    ObjectHandle other = OtherSlotHandler();
    EXPECT_EQ(other, document);
    Release(other);
}

TEST_F(ViewsTest, DeactivatingAHandlerNotInItsSlotChangesNothing) {
    auto* first = Make<CommandHandler>(CommandHandlerClass);
    auto* second = Make<CommandHandler>(CommandHandlerClass);
    ActivateHandler(first);
    // Both handlers name the document slot, but only the first occupies it. Deactivation has to
    // compare the occupant and not just the slot number, or it would throw out the wrong handler.
    DeactivateHandler(second);
    ObjectHandle slot = SlotHandler(kDocumentSlot);
    EXPECT_EQ(slot, first);
    Release(slot);
    // A handler with a next handler hands its slot on.
    Send<HandlerLinkMethod>(second, kSelSetNextHandler, first);
    // Takes the document slot over from the first handler. Deactivating it then puts its next
    // handler, the first, back in place of leaving the slot empty.
    ActivateHandler(second);
    DeactivateHandler(second);
    slot = SlotHandler(kDocumentSlot);
    EXPECT_EQ(slot, first);
    Release(slot);
}

TEST_F(ViewsTest, CommandsAreFoundAlongTheChainSkippingHandlersWithoutThem) {
    auto* front = Make<CommandHandler>(CommandHandlerClass);
    auto* taker = Make<Taker>(g_takerClass);
    // Only the front handler is activated; the taker can be reached through this link alone.
    Send<HandlerLinkMethod>(front, kSelSetNextHandler, taker);
    ActivateHandler(front);
    // The class method returns the handler as an integer, with a reference to release. The front
    // handler lacks CmdTest, so the search moves on to the taker, whose query accepts argument 1.
    auto found = reinterpret_cast<ObjectHandle>(
        SendClass<FindCommandHandlerMethod>(CommandHandlerClass, kSelCanCommand, kSelCmdTest, 1u, nullptr));
    EXPECT_EQ(found, taker);
    Release(found);
    // The taker refuses argument 2 and the chain ends there, so the result is 0 and there is
    // nothing to release.
    EXPECT_EQ(SendClass<FindCommandHandlerMethod>(CommandHandlerClass, kSelCanCommand, kSelCmdTest, 2u, nullptr), 0);
    // A modal handler keeps the search to its own chain.
    auto* dialog = Make<CommandHandler>(CommandHandlerClass);
    // The dialog has no next handler, so its chain ends at once. The taker would still accept
    // argument 1, but it hangs on the document slot, which is not searched now.
    dialog->slot = kModalSlot;
    ActivateHandler(dialog);
    EXPECT_EQ(SendClass<FindCommandHandlerMethod>(CommandHandlerClass, kSelCanCommand, kSelCmdTest, 1u, nullptr), 0);
}

TEST_F(ViewsTest, KeysPressedCallsKeyPressedForEveryKey) {
    auto* taker = Make<Taker>(g_takerClass);
    const uint8_t chars[3] = {'a', 'b', 'c'};
    const uint16_t mods[3] = {0, 0, 0};
    const uint8_t codes[3] = {65, 66, 67};
    // The three arrays run in parallel and the last argument is their length. The taker overrides
    // only KeyPressed, so the inherited KeysPressed must send that message once per key for the
    // count to reach 3.
    EXPECT_EQ(Send<KeysMethod>(taker, kSelKeysPressed, chars, mods, codes, int16_t(3)), 1);
    EXPECT_EQ(g_keys, 3);
    // The base forwards a key to its next handler and answers 0 at the end.
    auto* front = Make<CommandHandler>(CommandHandlerClass);
    // Without a next handler the answer is 0. Once linked, the same key reaches the taker, which
    // answers 1 and raises the count from 3 to 4.
    EXPECT_EQ(Send<KeyMethod>(front, kSelKeyPressed, uint8_t('x'), uint16_t(0), uint8_t(88)), 0);
    Send<HandlerLinkMethod>(front, kSelSetNextHandler, taker);
    EXPECT_EQ(Send<KeyMethod>(front, kSelKeyPressed, uint8_t('x'), uint16_t(0), uint8_t(88)), 1);
    EXPECT_EQ(g_keys, 4);
}

// ---- Views

TEST_F(ViewsTest, SetModelAttachesTheViewAsADependentAndLetsGoWithNone) {
    Model* model = MakeModel({0, 0, 10, 10});
    auto* view = Make<View>(ViewClass);
    auto* box = Make<ViewContainer>(g_boxClass);
    Send<SetParentViewMethod>(view, kSelSetParentView, box);
    Send<SetModelMethod>(view, kSelSetModel, model);
    // The view takes the model's first dependents entry, and the model's count goes from the
    // fixture's 1 to 2.
    EXPECT_EQ(model->header.dependents[0], view);
    EXPECT_EQ(model->header.referenceCount, 2);
    // Getters for the model and the parent hand out a reference, which the test gives back.
    auto* got = reinterpret_cast<ObjectHandle>(Send<intptr_t()>(view, kSelGetModel));
    EXPECT_EQ(got, model);
    Release(got);
    auto* parent = reinterpret_cast<ObjectHandle>(Send<intptr_t()>(view, kSelGetParentView));
    EXPECT_EQ(parent, box);
    Release(parent);
    // A change of the model redraws the view through its parent.
    const PortRect rect{1, 2, 3, 4};
    Send<SetViewRectMethod>(view, kSelSetRectangle, &rect);
    // Setting the rectangle has itself told the parent, so those requests are dropped before the
    // change is sent.
    g_requests.clear();
    // Any change other than one of the rectangle serves here. It runs from the model to its
    // dependent view and on to the box, which is handed the view's own rectangle.
    Send<ChangedMethod>(model, kSelChanged, SelectorOf("SetName"), intptr_t(0));
    ASSERT_EQ(g_requests.size(), 1u);
    EXPECT_EQ(g_requests[0].what, "invalidate");
    EXPECT_TRUE(Same(g_requests[0].rect, rect));
    EXPECT_EQ(g_requests[0].view, view);
    // A null model detaches: the dependents entry is cleared and the count falls back to the
    // fixture's 1.
    Send<SetModelMethod>(view, kSelSetModel, static_cast<ObjectHandle>(nullptr));
    EXPECT_EQ(model->header.dependents[0], nullptr);
    EXPECT_EQ(model->header.referenceCount, 1);
}

TEST_F(ViewsTest, SetRectangleTellsTheParentOnlyWhenItChanges) {
    auto* view = Make<View>(ViewClass);
    auto* box = Make<ViewContainer>(g_boxClass);
    Send<SetParentViewMethod>(view, kSelSetParentView, box);
    const PortRect rect{10, 20, 30, 40};
    Send<SetViewRectMethod>(view, kSelSetRectangle, &rect);
    // The order is part of the check: the parent first hears of the new rectangle and is then
    // asked to redraw.
    ASSERT_EQ(g_requests.size(), 2u);
    EXPECT_EQ(g_requests[0].what, "rectchanged");
    EXPECT_EQ(g_requests[1].what, "invalidate2");
    g_requests.clear();
    // The same values again count as no change, so neither request is sent and the rectangle
    // stays.
    Send<SetViewRectMethod>(view, kSelSetRectangle, &rect);
    EXPECT_TRUE(g_requests.empty());
    EXPECT_TRUE(Same(ViewRectangle(view), rect));
}

TEST_F(ViewsTest, ViewWithoutParentIgnoresRequests) {
    auto* view = Make<View>(ViewClass);
    const PortRect rect{0, 0, 5, 5};
    Send<SetViewRectMethod>(view, kSelSetRectangle, &rect);
    Send<OperationMethod>(view, kSelSelfRedraw);
    Send<InvalidateRectMethod>(view, kSelInvalidateViewRect, &rect, nullptr);
    PortPoint point{9, 9};
    // With no parent to ask, the answer is 0. After the link is made, the same question travels up
    // and the box's point comes back through the pointer; v is 5 since it is the first member.
    EXPECT_EQ(Send<MouseLocMethod>(view, kSelGetMouseLoc, &point), 0);
    EXPECT_TRUE(g_requests.empty());
    auto* box = Make<ViewContainer>(g_boxClass);
    Send<SetParentViewMethod>(view, kSelSetParentView, box);
    EXPECT_EQ(Send<MouseLocMethod>(view, kSelGetMouseLoc, &point), 1);
    EXPECT_EQ(point.v, 5);
}

TEST_F(ViewsTest, RectangleChangeWithoutValueMovesTheViewToTheModels) {
    Model* model = MakeModel({3, 4, 13, 24});
    auto* view = Make<View>(ViewClass);
    Send<SetModelMethod>(view, kSelSetModel, model);
    // A value of 0 carries no rectangle, so the view has to ask the model and ends up at {3, 4,
    // 13, 24}.
    Send<ChangedMethod>(model, kSelChanged, kSelSetRectangle, intptr_t(0));
    EXPECT_TRUE(Same(ViewRectangle(view), model->rect));
    const PortRect given{1, 1, 2, 2};
    // A value other than 0 is a pointer to the rectangle in integer form and wins over the model's
    // own, which is still the old one. It must stay valid while the message runs.
    Send<ChangedMethod>(model, kSelChanged, kSelSetRectangle, reinterpret_cast<intptr_t>(&given));
    EXPECT_TRUE(Same(ViewRectangle(view), given));
    Send<SetModelMethod>(view, kSelSetModel, static_cast<ObjectHandle>(nullptr));
}

TEST_F(ViewsTest, SetActiveKeepsTheActiveFlag) {
    auto* view = Make<View>(ViewClass);
    EXPECT_EQ(Send<intptr_t()>(view, kSelGetActive), 0);
    Send<HandlerFlagMethod>(view, kSelSetActive, uint8_t(1));
    EXPECT_EQ(Send<intptr_t()>(view, kSelGetActive), 1);
    // A view is a command handler as well, so the message sets its flag and also makes it the
    // active handler.
    EXPECT_TRUE(IsActiveHandler(view));
    Send<HandlerFlagMethod>(view, kSelSetActive, uint8_t(0));
    EXPECT_EQ(Send<intptr_t()>(view, kSelGetActive), 0);
}

// ---- Component views

TEST_F(ViewsTest, PartViewsAreComponentViews) {
    // The class comes first and the ancestor asked for second. This line of descent is why views
    // can be sent container and command handler messages in the other tests.
    EXPECT_TRUE(_GTN_ISSUPERCLASS(ComponentViewClass, ViewClass));
    EXPECT_TRUE(_GTN_ISSUPERCLASS(ViewClass, ViewContainerClass));
    EXPECT_TRUE(_GTN_ISSUPERCLASS(ViewContainerClass, CommandHandlerClass));
    auto* view = Make<ComponentView>(ComponentViewClass);
    EXPECT_EQ(view->visible, 1);
    EXPECT_EQ(Send<intptr_t()>(view, kSelGetVisible), 1);
}

TEST_F(ViewsTest, RightButtonEventsAreReportedToThePartWithTheClickCount) {
    Model* model = MakeModel({0, 0, 10, 10});
    auto* view = Make<ComponentView>(ComponentViewClass);
    Send<SetModelMethod>(view, kSelSetModel, model);
    // The click count sits in the upper 16 bits: 2 << 16 arrives as 2. Only the press passes it
    // on; still-down and release are reported with 0 although 2 and 1 were sent.
    Send<MouseMethod>(view, kSelRMouseDown, PortPoint{1, 1}, uint32_t(2) << 16);
    Send<MouseMethod>(view, kSelRMouseStillDown, PortPoint{1, 1}, uint32_t(2) << 16);
    Send<MouseMethod>(view, kSelRMouseUp, PortPoint{1, 1}, uint32_t(1) << 16);
    EXPECT_EQ(g_events, (std::vector<std::pair<Selector, int16_t>>{
                            {kSelRMouseDown, 2}, {kSelRMouseStillDown, 0}, {kSelRMouseUp, 0}}));
    Send<SetModelMethod>(view, kSelSetModel, static_cast<ObjectHandle>(nullptr));
}

// The same report as the model's, but installed as an override in a class derived from the
// component base.
intptr_t Part_NotifyEvent(ObjectHandle, Selector event, int16_t clicks) {
    g_events.push_back({event, clicks});
    return 0;
}

TEST_F(ViewsTest, LeftButtonEventsOfAPartViewAreReportedToThePart) {
    MethodBinding overrides[] = {Bind<&Part_NotifyEvent>(kSelNotifyEvent)};
    // Registered inside the test, with no new methods and one override. TearDown frees it along
    // with the other classes.
    ClassRecord* partClass = _GTN_NEWCLASS2(ClassIdOf("tPrt"), ComponentBaseClass, kComponentClassDataSize, 0, 1,
                                            sizeof(ComponentBase), 0, nullptr, overrides);
    ASSERT_NE(partClass, nullptr);
    auto* part = Make<ComponentBase>(partClass);
    auto* view = Make<ComponentView>(ComponentViewClass);
    Send<SetModelMethod>(view, kSelSetModel, part);
    Send<MouseMethod>(view, kSelMouseDown, PortPoint{1, 1}, uint32_t(1) << 16);
    Send<MouseMethod>(view, kSelMouseStillDown, PortPoint{1, 1}, uint32_t(1) << 16);
    Send<MouseMethod>(view, kSelMouseUp, PortPoint{1, 1}, uint32_t(1) << 16);
    // A double click: the press is reported with 2, so the count is read anew from each press.
    Send<MouseMethod>(view, kSelMouseDown, PortPoint{1, 1}, uint32_t(2) << 16);
    EXPECT_EQ(g_events, (std::vector<std::pair<Selector, int16_t>>{
                            {kSelMouseDown, 1}, {kSelMouseStillDown, 0}, {kSelMouseUp, 0}, {kSelMouseDown, 2}}));
    Send<SetModelMethod>(view, kSelSetModel, static_cast<ObjectHandle>(nullptr));
    // A model that is not a part hears nothing of the left button.
    g_events.clear();
    // This model does have a NotifyEvent method, yet its class descends from the root and not from
    // the component base. That alone keeps the left button from it, while the right button is
    // reported to such a model too.
    Model* model = MakeModel({0, 0, 10, 10});
    Send<SetModelMethod>(view, kSelSetModel, model);
    Send<MouseMethod>(view, kSelMouseDown, PortPoint{1, 1}, uint32_t(1) << 16);
    EXPECT_TRUE(g_events.empty());
    Send<SetModelMethod>(view, kSelSetModel, static_cast<ObjectHandle>(nullptr));
}

TEST_F(ViewsTest, HiddenAndDisabledPartsAreHitOnlyWhileEditing) {
    Model* model = MakeModel({0, 0, 10, 10});
    auto* view = Make<ComponentView>(ComponentViewClass);
    Send<SetModelMethod>(view, kSelSetModel, model);
    const PortRect rect{0, 0, 10, 10};
    Send<SetViewRectMethod>(view, kSelSetViewRect, &rect);
    const PortPoint inside{5, 5};
    EXPECT_EQ(Send<HitTestMethod>(view, kSelHitTest, inside, int16_t(0)), 1);
    // Editing lifts the visibility and enable conditions but not the geometry: (50, 50) is outside
    // {0, 0, 10, 10} and misses.
    EXPECT_EQ(Send<HitTestMethod>(view, kSelHitTest, PortPoint{50, 50}, int16_t(kHitEditing)), 0);
    Send<SetVisibleMethod>(view, kSelSetVisible, uint8_t(0));
    EXPECT_EQ(Send<HitTestMethod>(view, kSelHitTest, inside, int16_t(0)), 0);
    EXPECT_EQ(Send<HitTestMethod>(view, kSelHitTest, inside, int16_t(kHitEditing)), 1);
    // Shown again, so that the following checks depend on the enable flag alone.
    Send<SetVisibleMethod>(view, kSelSetVisible, uint8_t(1));
    // Written without announcing a change, so the next hit test passes only if the view asks the
    // model each time and keeps no copy.
    model->enabled = 0;
    EXPECT_EQ(Send<HitTestMethod>(view, kSelHitTest, inside, int16_t(0)), 0);
    EXPECT_EQ(Send<HitTestMethod>(view, kSelHitTest, inside, int16_t(kHitEditing)), 1);
    // A disabled part refuses clicks in browse mode and takes them with a tool.
    EXPECT_EQ(Send<AcceptsClickMethod>(view, kSelAcceptsClick, inside, 0u, uint8_t(0), int16_t(0)), 0);
    // Only the last argument differs from the call before: 0 is browse mode, 3 a tool.
    EXPECT_EQ(Send<AcceptsClickMethod>(view, kSelAcceptsClick, inside, 0u, uint8_t(0), int16_t(3)), 1);
    Send<SetModelMethod>(view, kSelSetModel, static_cast<ObjectHandle>(nullptr));
}

TEST_F(ViewsTest, HidingAPartViewInvalidatesItsRectangleOnce) {
    auto* view = Make<ComponentView>(ComponentViewClass);
    auto* box = Make<ViewContainer>(g_boxClass);
    Send<SetParentViewMethod>(view, kSelSetParentView, box);
    const PortRect rect{0, 0, 10, 10};
    Send<SetViewRectMethod>(view, kSelSetViewRect, &rect);
    EXPECT_TRUE(g_requests.empty());   // SetViewRect tells no one
    // The first call hides the view and asks for one redraw of its rectangle. The second finds it
    // hidden already and adds nothing.
    Send<SetVisibleMethod>(view, kSelSetVisible, uint8_t(0));
    Send<SetVisibleMethod>(view, kSelSetVisible, uint8_t(0));
    ASSERT_EQ(g_requests.size(), 1u);
    EXPECT_TRUE(Same(g_requests[0].rect, rect));
    // A hidden part view passes no redraw up.
    Send<OperationMethod>(view, kSelSelfRedraw);
    EXPECT_EQ(g_requests.size(), 1u);
    // Becoming visible asks for one redraw and the explicit one passes again, so the count goes
    // from 1 to 3.
    Send<SetVisibleMethod>(view, kSelSetVisible, uint8_t(1));
    Send<OperationMethod>(view, kSelSelfRedraw);
    EXPECT_EQ(g_requests.size(), 3u);
}

TEST_F(ViewsTest, TheDefaultsOfAPartView) {
    auto* view = Make<ComponentView>(ComponentViewClass);
    EXPECT_EQ(Send<intptr_t()>(view, kSelCanClose), 1);
    EXPECT_EQ(Send<intptr_t()>(view, kSelIsSelectable), 1);
    EXPECT_EQ(Send<intptr_t()>(view, kSelHasFrame), 0);
    // The print command is declined with mode 0 as well as with mode 1.
    EXPECT_EQ(Send<CommandMethod>(view, kSelCmdPrint, uint16_t(0), 0u, nullptr), 0);
    EXPECT_EQ(Send<CommandMethod>(view, kSelCmdPrint, uint16_t(1), 0u, nullptr), 0);
    // The view starts out visible, so the 0 found afterwards must come from this record, as must
    // the rectangle.
    const VisualInfo info{nullptr, 0, 0, {4, 5, 6, 7}};
    Send<SetVisualInfoMethod>(view, kSelSetVisualInfo, &info);
    EXPECT_EQ(view->visible, 0);
    EXPECT_TRUE(Same(ViewRectangle(view), info.rectangle));
}

}  // namespace
