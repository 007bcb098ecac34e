// ui.h — the UI toolkit drawn over the scene: graphics, buttons, scrolling, layout,
// meshes, tweens, the animator and particles, and the renderer that draws canvases.
//
// Sections (one header each, under platform/render/):
//   ui_graphic.h       UiGraphic: tint, draw and preferred size of every drawable
//   sprite.h           Sprite: a named picture from a PNG resource
//   image.h            UiImage ("Image": simple or filled), RawImage
//   text.h             Text: a label in a rect (alignment, wrapping)
//   button.h           Button: click listeners, interactable, press tint
//   mask.h             Mask: a RectMask that can hide its own graphic
//   scroll_rect.h      ScrollRect: drag, inertia, elastic/clamped bounds, wheel
//   layout_group.h     Horizontal/VerticalLayoutGroup, ContentSizeFitter
//   mesh_renderer.h    MeshFilter, MeshRenderer: coloured triangles in local units
//   tween.h            Tweens: scale, move, fade, completion actions, kill by target
//   animator.h         Animator: named states of activations, scales, moves, fades
//   particle_effect.h  ParticleEffect: a confetti burst
//   ui_renderer.h      UiRenderer, registerUiComponents, dumpScene
//   app_window.h       AppWindow: window or offscreen target, SDL input, present
// Numbers of components are in their object's local units unless a comment says screen
// pixels (from the bottom-left) or script pixels (from the top-left).
#pragma once

#include "platform/render.h"
#include "platform/render/animator.h"
#include "platform/render/app_window.h"
#include "platform/render/button.h"
#include "platform/render/image.h"
#include "platform/render/layout_group.h"
#include "platform/render/mask.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_effect.h"
#include "platform/render/scroll_rect.h"
#include "platform/render/sprite.h"
#include "platform/render/text.h"
#include "platform/render/tween.h"
#include "platform/render/ui_graphic.h"
#include "platform/render/ui_renderer.h"
#include "platform/scene.h"
