// The title screen's buttons.
#pragma once

#include "image.h"

#include <string>

Image make_button(const std::string& word);
