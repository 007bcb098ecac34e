// scene.h — the engine's scene core: objects, layout, behaviours, routines, the frame
// loop, pointer events and templates.
//
// A UI engine in the shape of the game's screens: a tree of GameObjects, each with a
// RectTransform (world space = screen pixels, origin bottom-left) and components.
// Behaviours get lifecycle hooks and run resumable routines (C++20 coroutines). The
// Engine steps frames, reads Input, ray-casts pointers against Graphics on Canvases
// (with CanvasGroups and RectMasks) and sends pointer events to handler interfaces.
// Templates are JSON object trees under the resource root. No SDL here: the window and
// renderer plug in through frame hooks and Input injection.
//
// Sections (one header each, under platform/scene/):
//   object.h          Object, Ref<T> (handles that know when their object is gone)
//   rect_transform.h  RectTransform: anchors, pivot, matrices, corners, conversions
//   routine.h         Routine, RoutineHandle and the waits
//   component.h       Component, Behaviour and the lifecycle
//   game_object.h     GameObject: hierarchy, components, child paths
//   pointer_events.h  PointerEventData and the handler interfaces
//   graphic.h canvas.h canvas_group.h rect_mask.h   the UI base components
//   templates.h       ComponentRegistry, TemplateContext, ReferenceMap, template format
//   engine.h          Engine (frame order, clock, hooks, find, instantiate, raycast), Time
#pragma once

#include "platform/input.h"
#include "platform/resources.h"
#include "platform/scene/canvas.h"
#include "platform/scene/canvas_group.h"
#include "platform/scene/component.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/graphic.h"
#include "platform/scene/object.h"
#include "platform/scene/pointer_events.h"
#include "platform/scene/rect_mask.h"
#include "platform/scene/rect_transform.h"
#include "platform/scene/routine.h"
#include "platform/scene/templates.h"
