// C++ helpers over the runtime: selectors computed at compile time, typed
// calls through the class records, superclass calls, reference counts and
// method tables built from free functions named Class_Method.
//
//   Send<intptr_t(uint32_t)>(object, kSelDoRecalc, flags);
//   SendSuper<intptr_t()>(DictionaryClass, self, kSelInit);   // in an override
//   SendClass<intptr_t()>(cardClass, kSelNew);
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>
#include "runtime/korvin.h"

// The selector of an operation's name: from the last character to the first,
// h = (h * 79 + c) mod 2,000,000,000. Letter case counts.
constexpr Selector SelectorOf(std::string_view name) {
    uint64_t h = 0;
    for (size_t i = name.size(); i > 0; --i)
        h = (h * 79 + static_cast<unsigned char>(name[i - 1])) % 2000000000u;
    return static_cast<Selector>(h);
}

// A class id from its four characters, the first in the lowest byte.
constexpr ClassId ClassIdOf(std::string_view id) {
    ClassId value = 0;
    for (size_t i = 0; i < 4 && i < id.size(); ++i)
        value |= ClassId(static_cast<unsigned char>(id[i])) << (8 * i);
    return value;
}

// Operations of Object, in its method-table order; those of SimpleObject are a subset.
inline constexpr Selector kSelAddDependent = SelectorOf("AddDependent");
inline constexpr Selector kSelChanged = SelectorOf("Changed");
inline constexpr Selector kSelCloseChanges = SelectorOf("CloseChanges");
inline constexpr Selector kSelDoRecalc = SelectorOf("DoRecalc");
inline constexpr Selector kSelFree = SelectorOf("Free");
inline constexpr Selector kSelReserved = SelectorOf("Reserved");
inline constexpr Selector kSelInit = SelectorOf("Init");
inline constexpr Selector kSelMarkReferences = SelectorOf("MarkReferences");
inline constexpr Selector kSelChangedList = SelectorOf("ChangedList");
inline constexpr Selector kSelOpenChanges = SelectorOf("OpenChanges");
inline constexpr Selector kSelRemoveDependent = SelectorOf("RemoveDependent");
inline constexpr Selector kSelSafeChanged = SelectorOf("SafeChanged");
inline constexpr Selector kSelDoesNotUnderstand = SelectorOf("DoesNotUnderstand");
inline constexpr Selector kSelUpdate = SelectorOf("Update");
inline constexpr Selector kSelValidate = SelectorOf("Validate");
inline constexpr Selector kSelInitClass = SelectorOf("InitClass");
inline constexpr Selector kSelExitClass = SelectorOf("ExitClass");
inline constexpr Selector kSelNew = SelectorOf("New");
inline constexpr Selector kSelNewHoldingChanges = SelectorOf("NewHoldingChanges");

// Signatures of the roots' operations (after the receiver), for Send and for
// the overrides that subclasses write.
using OperationMethod = intptr_t();   // Free, Init, OpenChanges, CloseChanges, Validate, ...
using ClassOperationMethod = intptr_t();   // InitClass, ExitClass, New, NewHoldingChanges
using DependentMethod = intptr_t(ObjectHandle dependent);   // AddDependent, RemoveDependent
using ChangedMethod = intptr_t(Selector selector, intptr_t value);   // Changed, SafeChanged
using DoRecalcMethod = intptr_t(uint32_t flags);
using ChangedListMethod = intptr_t(ObjectHandle sender, HeldChange* changes, int32_t count);
using DoesNotUnderstandMethod = intptr_t(intptr_t firstArgument);
using UpdateMethod = intptr_t(ObjectHandle sender, Selector selector, intptr_t value);

static_assert(kSelInit == 0x0372d250);
static_assert(kSelFree == 0x03019904);
static_assert(kSelNew == 0x000b7490);
static_assert(kSelChanged == 0x5f1113c4);
static_assert(kSelUpdate == 0x506da737);
static_assert(ClassIdOf("OBJ_") == kClassIdObject && ClassIdOf("SOBJ") == kClassIdSimpleObject);

namespace korvin_detail {

template <class T>
inline constexpr bool kPassesAsWord = std::is_integral_v<T> || std::is_enum_v<T> ||
                                      std::is_pointer_v<T> || std::is_null_pointer_v<T>;

// The not-understood handler takes the call's first argument as one word.
template <class T>
intptr_t AsWord(T value) {
    using U = std::decay_t<T>;
    if constexpr (std::is_pointer_v<U> && std::is_function_v<std::remove_pointer_t<U>>)
        return reinterpret_cast<intptr_t>(value);
    else if constexpr (std::is_pointer_v<U> || std::is_null_pointer_v<U>)
        return reinterpret_cast<intptr_t>(static_cast<const void*>(value));
    else if constexpr (kPassesAsWord<U>)
        return static_cast<intptr_t>(value);
    else
        return 0;
}

inline intptr_t FirstWord() { return 0; }
template <class First, class... Rest>
intptr_t FirstWord(First&& first, Rest&&...) { return AsWord(first); }

template <class R>
R FromWord(intptr_t word) {
    if constexpr (std::is_void_v<R>)
        return;
    else if constexpr (std::is_pointer_v<R>)
        return reinterpret_cast<R>(word);
    else
        return static_cast<R>(word);
}

// How a method is called. Every argument and result that fits a machine
// word (integers, enums, pointers of any kind) travels as intptr_t, and a
// void result as 0. A call whose arguments are all words, at most
// kWordArguments of them, passes exactly kWordArguments words, the unused
// ones 0: so every such method has one calling type, and a caller that names
// fewer arguments than the method reads gives it zeros, never stray
// registers. A call with any other argument (a reference, a structure, a
// real) passes the words as intptr_t and the rest as themselves.
template <class T>
inline constexpr bool kTravelsAsWord = kPassesAsWord<std::remove_cv_t<T>>;
template <class T>
using Passed = std::conditional_t<kTravelsAsWord<T>, intptr_t, T>;
template <class R>
using Returned = std::conditional_t<std::is_void_v<R> || kTravelsAsWord<R>, intptr_t, R>;

inline constexpr size_t kWordArguments = 5;   // the words of WordMethodFunction
template <class R, class... Args>
inline constexpr bool kWordCall = (std::is_void_v<R> || kTravelsAsWord<R>) &&
                                  sizeof...(Args) <= kWordArguments && (kTravelsAsWord<Args> && ...);

template <class T>
Passed<T> Pass(T value) {
    if constexpr (kTravelsAsWord<T>)
        return AsWord(value);
    else
        return static_cast<T>(value);
}

template <class T>
T Take(Passed<T> value) {
    if constexpr (kTravelsAsWord<T>)
        return FromWord<std::remove_cv_t<T>>(value);
    else
        return static_cast<T>(value);
}

template <class Signature>
struct Call;

// Methods receive the receiver's address first, as void*, then the
// arguments as described above; the table holds only functions of those
// types (Bind's thunks turn them into each method's own types).
template <class R, class... Args>
struct Call<R(Args...)> {
    template <class... Given>
    static R Through(MethodFunction function, void* receiver, Given&&... given) {
        // Calling the shared handler with its own signature keeps any
        // operation's argument list away from it.
        if (function == reinterpret_cast<MethodFunction>(&KorvinNotUnderstood))
            return FromWord<R>(KorvinNotUnderstood(receiver, FirstWord(given...)));
        if constexpr (kWordCall<R, Args...>) {
            const intptr_t w[kWordArguments] = {Pass<Args>(static_cast<Args>(given))...};
            return FromWord<R>(reinterpret_cast<WordMethodFunction>(function)(receiver, w[0], w[1], w[2], w[3], w[4]));
        } else {
            using Function = Returned<R> (*)(void*, Passed<Args>...);
            auto answer = reinterpret_cast<Function>(function)(receiver, Pass<Args>(static_cast<Args>(given))...);
            if constexpr (std::is_void_v<R>)
                return;
            else if constexpr (kTravelsAsWord<R>)
                return FromWord<R>(answer);
            else
                return answer;
        }
    }
};

}  // namespace korvin_detail

// Calls an operation of an object: its class's function for the selector.
template <class Signature, class Receiver, class... Given>
auto Send(Receiver* object, Selector selector, Given&&... given) {
    void* receiver = const_cast<void*>(static_cast<const void*>(object));
    return korvin_detail::Call<Signature>::Through(
        LookupMethod(object != nullptr ? ClassOf(receiver) : nullptr, selector), receiver,
        std::forward<Given>(given)...);
}

// Calls a class-level operation (InitClass, ExitClass, New, NewHoldingChanges):
// looked up in the class record itself, which is also the receiver.
template <class Signature, class... Given>
auto SendClass(ClassRecord* classRecord, Selector selector, Given&&... given) {
    return korvin_detail::Call<Signature>::Through(LookupMethod(classRecord, selector),
                                                   classRecord, std::forward<Given>(given)...);
}

// Calls the superclass's implementation from an override: ownClass is the
// class whose method is running (its class variable), not the receiver's class.
template <class Signature, class Receiver, class... Given>
auto SendSuper(const ClassRecord* ownClass, Receiver* receiver, Selector selector,
               Given&&... given) {
    return korvin_detail::Call<Signature>::Through(
        LookupMethod(ownClass != nullptr ? ownClass->superclass : nullptr, selector),
        const_cast<void*>(static_cast<const void*>(receiver)), std::forward<Given>(given)...);
}

// Calls a function found earlier (for example an override's replaced function).
template <class Signature, class Receiver, class... Given>
auto CallMethod(MethodFunction function, Receiver* receiver, Given&&... given) {
    return korvin_detail::Call<Signature>::Through(
        function, const_cast<void*>(static_cast<const void*>(receiver)),
        std::forward<Given>(given)...);
}

namespace korvin_detail {

// A method is always called through one of the calling types of Call
// above. An implementation with its own types (a typed receiver, narrower
// integers, typed pointers, fewer arguments) has another type, and calling it
// through that pointer is undefined; so the table holds this thunk, whose
// type is the calling one, and the thunk calls the implementation through
// its own type.
template <auto Function>
struct MethodThunk;

template <class R, class Receiver, class... Args, R (*Function)(Receiver*, Args...)>
struct MethodThunk<Function> {
    template <size_t... I>
    static intptr_t FromWords(void* receiver, [[maybe_unused]] const intptr_t* w, std::index_sequence<I...>) {
        if constexpr (std::is_void_v<R>) {
            Function(static_cast<Receiver*>(receiver), Take<Args>(w[I])...);
            return 0;
        } else {
            return AsWord(Function(static_cast<Receiver*>(receiver), Take<Args>(w[I])...));
        }
    }
    static intptr_t WordCall(void* receiver, intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e) {
        const intptr_t w[kWordArguments] = {a, b, c, d, e};
        return FromWords(receiver, w, std::index_sequence_for<Args...>{});
    }
    static Returned<R> OtherCall(void* receiver, Passed<Args>... args) {
        if constexpr (std::is_void_v<R>) {
            Function(static_cast<Receiver*>(receiver), Take<Args>(args)...);
            return 0;
        } else if constexpr (kTravelsAsWord<R>) {
            return AsWord(Function(static_cast<Receiver*>(receiver), Take<Args>(args)...));
        } else {
            return Function(static_cast<Receiver*>(receiver), Take<Args>(args)...);
        }
    }
    static MethodFunction Entry() {
        if constexpr (kWordCall<R, Args...>)
            return reinterpret_cast<MethodFunction>(&WordCall);
        else
            return reinterpret_cast<MethodFunction>(&OtherCall);
    }
};

}  // namespace korvin_detail

// A method-table entry from a free function whose first parameter is the
// receiver: Bind<&Card_Init>(kSelInit). Every method enters a table this way.
template <auto Function>
MethodBinding Bind(Selector selector) {
    return MethodBinding{selector, korvin_detail::MethodThunk<Function>::Entry()};
}

// New of a class: an object with reference count 1 owned by the caller, or null.
template <class T = void>
T* NewObject(ClassRecord* classRecord) {
    return static_cast<T*>(reinterpret_cast<void*>(SendClass<intptr_t()>(classRecord, kSelNew)));
}

// Reference counts: the word after the class record in every instance.
inline void Retain(void* object) {
    if (object != nullptr) ++static_cast<SimpleObjectHeader*>(object)->referenceCount;
}
// Lowers the count; whoever brings it to 0 calls the object's Free.
inline void Release(void* object) {
    if (object != nullptr && --static_cast<SimpleObjectHeader*>(object)->referenceCount == 0)
        Send<intptr_t()>(object, kSelFree);
}

// A 32-bit class variable at a byte offset into the class variables.
inline int32_t& ClassVariable32(ClassRecord* classRecord, size_t offset) {
    return *reinterpret_cast<int32_t*>(static_cast<unsigned char*>(ClassVariables(classRecord)) +
                                       offset);
}
