#include "game/Game.h"

#include "audio/Sound.h"
#include "game/GameContext.h"
#include "game/Menu.h"
#include "game/World.h"
#include "platform/Input.h"

#include <malloc.h>

namespace {

// Set before main, so before any thread starts: every thread shares one
// allocator arena. The sound threads come and go with every stream and
// output, the layer's run beside them, and each would otherwise take an
// arena of its own, whose freed memory stays with it: a long session grew
// by megabytes that way.
const int one_arena = mallopt(M_ARENA_MAX, 1);

}  // namespace

Game::Game(GameContext* game_context) : context(game_context) {
    context->sound->play_sound("music");
}

Game::~Game() = default;

void Game::update() {
    context->screen_rect = {0, 0, static_cast<float>(context->resolution.x),
                            static_cast<float>(context->resolution.y)};

    // Held, not only pressed in this pass.
    if (context->input->key_down(context->key_esc)) state = title_screen;

    if (state == title_screen) {
        if (!menu) menu = std::make_unique<Menu>(context);
        if (world) {
            world.reset();
            // Minutes of play free their memory in many small pieces, which
            // the allocator keeps in its free lists: the whole pages of it
            // go back to the system here.
            malloc_trim(0);
        }
        menu->update();
        // Exit needs nothing here: the main loop ends on the quit request.
        if (menu->result() == Menu::start_chosen) state = play_screen;
    } else if (state == play_screen) {
        if (!world) world = std::make_unique<World>(context, this);
        menu.reset();
        world->update();
    }
}

void Game::draw() {
    if (state == title_screen) {
        if (menu) menu->draw();
    } else if (state == play_screen) {
        if (world) world->draw();
    }
}

void Game::set_high_score(int32_t score) {
    if (high_score_value < score) high_score_value = score;
}

int32_t Game::high_score() const { return high_score_value; }
