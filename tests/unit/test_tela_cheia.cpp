#include <gtest/gtest.h>

#include "desktop/tela_cheia.h"

#include <optional>
#include <vector>

using namespace zelvik;

namespace {

// Two monitors side by side, 1920 x 1080 and 1280 x 720, each with a 40-pixel panel.
const std::vector<Monitor> DOIS = {
    {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}},
    {{1920, 0, 3200, 720}, {1920, 0, 3200, 680}},
};
const Retangulo ESQ = DOIS[0].geometria, DIR = DOIS[1].geometria;

} // namespace

TEST(TelaCheia, WhichMonitorsShowOne) {
    struct Caso {
        const char* nome;
        std::optional<JanelaAtiva> ativa;
        std::vector<Retangulo> esperado;
    } casos[] = {
        {"no active window", std::nullopt, {}},
        {"state and geometry", JanelaAtiva{ESQ, true, false, false}, {ESQ}},
        {"undecorated, covering the right monitor", JanelaAtiva{DIR, false, false, false}, {DIR}},
        {"undecorated, larger than the monitor",
         JanelaAtiva{{-5, -5, 1930, 1090}, false, false},
         {ESQ}},
        {"undecorated, one pixel short", JanelaAtiva{{0, 0, 1920, 1079}, false, false, false}, {}},
        {"maximized with a frame, work area", JanelaAtiva{{0, 20, 1920, 1040}, false, true}, {}},
        // A panel that hides itself leaves the whole monitor to a maximized window.
        {"maximized with a caption over a hidden panel",
         JanelaAtiva{{-8, -8, 1928, 1088}, false, true, false},
         {}},
        {"desktop window", JanelaAtiva{ESQ, false, false, true}, {}},
        {"desktop window saying full screen", JanelaAtiva{ESQ, true, false, true}, {}},
        {"spanning both monitors",
         JanelaAtiva{{0, 0, 3200, 1080}, false, false, false},
         {ESQ, DIR}},
        // The state before the window manager has resized it: the monitor it is mostly on.
        {"state, still small", JanelaAtiva{{1800, 100, 2400, 500}, true, false, false}, {DIR}},
        {"state, off every monitor", JanelaAtiva{{5000, 0, 5100, 100}, true, false, false}, {}},
        {"no state, small", JanelaAtiva{{1800, 100, 2400, 500}, false, false, false}, {}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(monitores_em_tela_cheia(c.ativa ? &*c.ativa : nullptr, DOIS), c.esperado)
            << c.nome;
    // No monitors known: nothing.
    const JanelaAtiva a{ESQ, true, false, false};
    EXPECT_TRUE(monitores_em_tela_cheia(&a, {}).empty());
}

TEST(TelaCheia, WhatTheMascotDoes) {
    struct Caso {
        const char* nome;
        std::vector<Retangulo> cheios;
        double cx, cy;
        bool recolher;
        std::vector<Retangulo> bloqueados;
    } casos[] = {
        {"none", {}, 500, 900, false, {}},
        {"on its monitor", {ESQ}, 500, 900, true, {}},
        {"on the other monitor", {DIR}, 500, 900, false, {DIR}},
        {"the mascot on the right one", {DIR}, 2500, 600, true, {}},
        // Below the short monitor's bottom: the nearest monitor is still its own.
        {"centre off every monitor", {DIR}, 2500, 900, true, {}},
        {"both", {ESQ, DIR}, 500, 900, true, {DIR}},
        // On the edge between the two: the right one holds it (right and bottom edges exclusive).
        {"centre on the right one's left edge", {DIR}, 1920, 600, true, {}},
        {"centre on the right one's left edge, left one full", {ESQ}, 1920, 600, false, {ESQ}},
    };
    for (const auto& c : casos) {
        const Afastamento a = afastamento(c.cheios, DOIS, c.cx, c.cy);
        EXPECT_EQ(a.recolher, c.recolher) << c.nome;
        EXPECT_EQ(a.bloqueados, c.bloqueados) << c.nome;
    }
}

TEST(TelaCheia, BoundsStopAtABlockedMonitor) {
    const Retangulo todos{0, 0, 3200, 1040};
    struct Caso {
        const char* nome;
        Retangulo lim;
        std::vector<Retangulo> bloqueados;
        double cx, cy;
        Retangulo esperado;
    } casos[] = {
        {"nothing blocked", todos, {}, 500, 900, todos},
        {"right of the mascot", todos, {DIR}, 500, 900, {0, 0, 1920, 1040}},
        {"left of the mascot", todos, {ESQ}, 2500, 600, {1920, 0, 3200, 1040}},
        {"a monitor below",
         {0, -1080, 1920, 1040},
         {{0, 0, 1920, 1080}},
         900,
         -300,
         {0, -1080, 1920, 0}},
        {"a monitor above",
         {0, -1080, 1920, 1040},
         {{0, -1080, 1920, 0}},
         900,
         500,
         {0, 0, 1920, 1040}},
        // Bounds of one monitor (a lock): the other monitor lies outside them already.
        {"locked bounds", {0, 0, 1920, 1040}, {DIR}, 500, 900, {0, 0, 1920, 1040}},
        {"beside but not level", {0, 800, 1920, 1040}, {DIR}, 500, 900, {0, 800, 1920, 1040}},
        // Edges meeting exactly: a centre on a blocked monitor's edge is beside it, and a monitor
        // whose edge only touches the bounds is not level with them.
        {"right, centre on its left edge", todos, {DIR}, 1920, 900, {0, 0, 1920, 1040}},
        {"left, centre on its right edge", todos, {ESQ}, 1920, 600, {1920, 0, 3200, 1040}},
        {"below, centre on its top edge",
         {0, -1080, 1920, 1040},
         {{0, 0, 1920, 1080}},
         900,
         0,
         {0, -1080, 1920, 0}},
        {"above, centre on its bottom edge",
         {0, -1080, 1920, 1040},
         {{0, -1080, 1920, 0}},
         900,
         0,
         {0, 0, 1920, 1040}},
        {"beside, ending where the bounds begin",
         {0, 720, 3200, 1040},
         {DIR},
         500,
         900,
         {0, 720, 3200, 1040}},
        {"beside, beginning where the bounds end",
         todos,
         {{1920, 1040, 3200, 2000}},
         500,
         900,
         todos},
    };
    for (const auto& c : casos)
        EXPECT_EQ(fora_dos_bloqueados(c.lim, c.bloqueados, c.cx, c.cy), c.esperado) << c.nome;
}
