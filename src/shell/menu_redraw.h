// Pop-up menus drawn whole at their first showing. freeglut draws a menu as soon as it opens,
// before the window system has given its window the menu's size, so the entries first come
// out shifted and cut until the pointer moves over them. While menus are open, each menu
// window newly shown (or shown at a new size) is asked to draw itself again, through an
// expose of the whole window on a connection of our own.
#pragma once

// Asks every menu window shown since the last call (or resized since) to draw itself again.
void redraw_new_menu_windows();
// The menus closed: the next ones shown are new again.
void forget_menu_windows();
