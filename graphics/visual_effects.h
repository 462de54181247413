// Visual effects: the change from what the screen shows to a new picture,
// revealed step by step, by time or by a fixed step width.
//
//   VisualEffect         VEff  the base: target image, speed, unlock flag;
//                              its step copies the whole picture at once
//   BarnDoorEffect       VEbn  "barn door open|close"
//   WipeEffect           VEwp  "wipe left|right|up|down"
//   VenetianBlindsEffect VEvt  "venetian blinds" (drawn plain)
//   DissolveEffect       VEds  "dissolve [color|colour]", 15 dither stages
//   IrisEffect           VEir  "iris open|close"
//   ZoomEffect           VEzm  "zoom open|close|in|out"
//   ScrollEffect         VEsc  "scroll left|right|up|down"
//   PlainEffect          VEpl  "plain", "checkerboard", "push [dir]", "cut"
//   StretchEffect        VEsh  "shrink [to] top|bottom|center",
//                              "stretch [from] top|bottom|center"
//
//   VisualEffectManager  VEfM  no instances: the registry of effect names,
//                              the target-image words, the queue of effects
//                              waiting for the next card, the step width
//
// Pictures are pixel images; a step draws into the current port.
#pragma once
#include <cstdint>

#include "graphics/graphics_errors.h"
#include "graphics/pixel_classes.h"
#include "platform/util/rect.h"
#include "runtime/call.h"

struct ClassRegistration;

extern ClassRecord* VisualEffectClass;
extern ClassRecord* VisualEffectManagerClass;
extern const ClassRegistration kVisualEffectManagerRegistration;
extern const ClassRegistration kVisualEffectRegistration;
extern const ClassRegistration kBarnDoorEffectRegistration;
extern const ClassRegistration kWipeEffectRegistration;
extern const ClassRegistration kVenetianBlindsEffectRegistration;
extern const ClassRegistration kDissolveEffectRegistration;
extern const ClassRegistration kIrisEffectRegistration;
extern const ClassRegistration kZoomEffectRegistration;
extern const ClassRegistration kScrollEffectRegistration;
extern const ClassRegistration kPlainEffectRegistration;
extern const ClassRegistration kStretchEffectRegistration;

struct VisualEffect {
    SimpleObjectHeader header;
    int16_t image;       // id of the target-image word, -1: the new card
    int16_t speed;       // kSpeed*
    uint8_t unlock;      // queued by "unlock screen with"
    int16_t parameter;   // the kind's direction, open/close or mode
};

enum EffectSpeed : int16_t { kSpeedNormal = 0, kSpeedFast = 1, kSpeedVeryFast = 2, kSpeedSlow = 3, kSpeedVerySlow = 4 };
inline constexpr int16_t kNoImage = -1;

// The dither stages of the dissolve, 4 more of 64 pixels each.
inline constexpr int kDissolveStages = 15;
extern const uint8_t kDissolvePatterns[kDissolveStages][8];

// Operations of VisualEffect, in method-table order.
inline constexpr Selector kSelSetImage = SelectorOf("SetImage");
inline constexpr Selector kSelSetSpeed = SelectorOf("SetSpeed");
inline constexpr Selector kSelGetImagePicture = SelectorOf("GetImagePicture");
inline constexpr Selector kSelIsShrinkMode = SelectorOf("IsShrinkMode");
inline constexpr Selector kSelExecuteVisualEffect = SelectorOf("ExecuteVisualEffect");
inline constexpr Selector kSelDoVisualEffectStep = SelectorOf("DoVisualEffectStep");
inline constexpr Selector kSelScanVisualEffect = SelectorOf("ScanVisualEffect");
// Operations of VisualEffectManager (class operations), in method-table order.
inline constexpr Selector kSelAddImage = SelectorOf("AddImage");
inline constexpr Selector kSelAddImages = SelectorOf("AddImages");
inline constexpr Selector kSelAddVisualEffect = SelectorOf("AddVisualEffect");
inline constexpr Selector kSelClearVisualEffects = SelectorOf("ClearVisualEffects");
inline constexpr Selector kSelRunVisualEffects = SelectorOf("RunVisualEffects");
inline constexpr Selector kSelRegisterVisualEffect = SelectorOf("RegisterVisualEffect");
inline constexpr Selector kSelGetNthVisualEffect = SelectorOf("GetNthVisualEffect");
inline constexpr Selector kSelGetStepWidth = SelectorOf("GetStepWidth");
inline constexpr Selector kSelSetStepWidth = SelectorOf("SetStepWidth");
inline constexpr Selector kSelGetVisualEffectCount = SelectorOf("GetVisualEffectCount");
inline constexpr Selector kSelScanImageWord = SelectorOf("ScanImageWord");
inline constexpr Selector kSelParseEffectSpeed = SelectorOf("ParseEffectSpeed");
inline constexpr Selector kSelScanVisualEffectName = SelectorOf("ScanVisualEffectName");
inline constexpr Selector kSelHasVisualEffects = SelectorOf("HasVisualEffects");

// Signatures after the receiver (the effect; the class record for class
// operations).
using EffectWordMethod = intptr_t(int16_t value);                  // SetImage, SetSpeed
using EffectImagePictureMethod = intptr_t(const PortRect* r, PixelBufferObject* card);   // new image or 0
using EffectExecuteMethod = intptr_t(PixelBufferObject* newPicture, PixelBufferObject* oldPicture, const PortRect* r,
                                     int16_t stepWidth);
using EffectStepMethod = intptr_t(PixelBufferObject* newPicture, PixelBufferObject* oldPicture, const PortRect* r,
                                  int16_t progress);               // 1 when the new picture is all shown
using EffectScanMethod = intptr_t(int16_t nameId);                 // a new effect or 0

// The manager's operations as functions.
int16_t AddVisualEffectImage(const unsigned char* word);
void AddVisualEffect(ObjectHandle effect);   // takes the caller's reference
void ClearVisualEffects();
bool HasVisualEffects();
// Runs the queue over the new card's picture in the current port; true when
// the caller must still show the card.
bool RunVisualEffects(PixelBufferObject* newCard, const PortRect& r);
int16_t RegisterVisualEffect(const unsigned char* name, ClassRecord* effectClass);
int32_t GetVisualEffectCount();
int16_t GetStepWidth();
void SetStepWidth(int16_t width);
int16_t ScanImageWord();
int16_t ParseEffectSpeed();
ObjectHandle ScanVisualEffectName();
// The engine's effect reference at the scanner: name and options, speed,
// "to" and an image. Null when no effect name is there (nothing read);
// raises 126 for "to" without an image word.
ObjectHandle ReadVisualEffect();

// What the manager needs of the windows: a picture of the front card
// window's card as it shows now (a new image, or null when there is none),
// and whether the HyperCard compatibility bit 64 is set.
struct VisualEffectHost {
    PixelBufferObject* (*snapshotFrontCard)();
    bool (*hcVisualEffectMode)();
};
void SetVisualEffectHost(const VisualEffectHost* host);

// Called after each step with its progress (tests and screenshots).
using VisualEffectStepHook = void (*)(int16_t progress);
void SetVisualEffectStepHook(VisualEffectStepHook hook);
