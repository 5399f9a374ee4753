#pragma once

class QWidget;

namespace rivola {

// Sets the control's enabled state. An entry control (line edits, the numeric edit, text and
// spin edits, combo boxes, lists, grids, date edits) also takes the window colour for its
// background when enabled and light grey (235, 235, 235) when disabled, so a disabled field is
// seen at a glance.
void EnableControl(QWidget* control, bool on);

// EnableControl on the container, then on each of its child widgets in order: labels only change
// their enabled state, every other child is treated as a container in turn.
void EnableControlTree(QWidget* container, bool on);

} // namespace rivola
