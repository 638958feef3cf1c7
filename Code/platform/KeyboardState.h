#pragma once

// The keyboard modifiers at this moment, where a window system answers.
namespace KeyboardState {
bool isShiftHeld();
}
