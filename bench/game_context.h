// What the benchmarks that run the real Game share: its context set up as
// the program sets it up, from the run folder, and its renderers.
#pragma once

#include "audio/Sound.h"
#include "game/GameContext.h"
#include "graphics/Graphics.h"
#include "graphics/Renderer.h"
#include "platform/Input.h"

#include <array>
#include <memory>
#include <string>

// Loads the configuration, the factory and the assets from the working
// folder (the run folder) into the context, with an OpenGL context current;
// empty on success, else what is missing.
inline std::string load_game_context(GameContext& context) {
    if (!context.config.load("config.txt") || !context.factory.load("factory.txt"))
        return "no run folder";
    context.graphics = std::make_unique<Graphics>();
    context.sound = std::make_unique<Sound>();
    context.input = std::make_unique<Input>(&context);
    if (!context.graphics->load(context.factory) || !context.sound->load(context.factory))
        return "the assets did not load";
    return "";
}

// The context's renderers, in the order the game draws them.
inline std::array<Renderer*, 3> renderers(GameContext& context) {
    return {&context.field_renderer, &context.bar_renderer, &context.text_renderer};
}
