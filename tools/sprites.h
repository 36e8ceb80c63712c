// The game's sprites as pixel art: the ship, the three enemies and the
// shots.
#pragma once

#include "image.h"

Image make_ship();
Image make_enemy1();
Image make_enemy2();
Image make_enemy3();
Image make_bullet();
Image make_laser_shot();
Image make_enemy_bullet();
