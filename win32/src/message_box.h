// The message box MessageBoxA shows, drawn by the layer itself on the X
// display (no X types here: the window half includes <windows.h>, whose
// names X's headers would clash with).
#pragma once

struct SDL_Window;

// Shows a box titled caption with the text (lines split at '\n') and one
// OK button, in this process, and waits until it is answered: the OK
// button clicked, Return, Enter, Space or Escape pressed, or the box's
// close button. The box takes the keyboard focus when it appears, so a
// key reaches it wherever the pointer rests. It belongs to a display
// connection of the box's own and goes with the process; when the display
// server has no client slot left for one, it is shown on the connection of
// the held window, an SDL window of this program (null: none), and that
// connection's other events stay queued for SDL. Window thread only. False
// when no display can be reached (nothing shown).
bool show_message_box(const char* caption, const char* text, SDL_Window* held);
