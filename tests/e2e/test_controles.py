"""The pop-up menu, its setting actions and the pointer, driven as a user would."""

import os
import time
import unittest

from zelvik_e2e import CasoE2E, arquivo_ini, config_com, esperar, faixa_de_menu, marcados, png_rgba

# Keyboard paths through the pop-up: (downs, key) per level. A first Down selects the first item.
MAIOR = ((2, "Right"), (0, "Return"))
MENOR = ((2, "Right"), (1, "Return"))
MAIS_DEVAGAR = ((3, "Right"), (1, "Return"))
QUADROS_24 = ((4, "Right"), (0, "Right"), (7, "Right"), (0, "Return"))
RECARREGAR = ((4, "Right"), (5, "Return"))
PRENDER = ((6, "Right"), (1, "Return"))
FRANCAIS = ((8, "Right"), (3, "Return"))
PAUSA = ((9, "Return"),)
SOBRE = ((10, "Return"),)
SAIR = ((11, "Return"),)
SUBMENU_INTERVALO = ((4, "Right"), (0, "Right"))
SUBMENU_ANIMACAO = ((4, "Right"), (0, "Right"), (7, "Right"))
SUBMENU_MONITOR = ((6, "Right"),)
SUBMENU_IDIOMA = ((8, "Right"),)
# The labelled items of the pop-up, top to bottom.
ROTULOS_EN = ["Movement", "Size", "Speed", "Images", "Flip when turning", "Monitor", "Display",
              "Language", "Pause / Resume", "About", "Exit"]
ROTULOS_FR = ["Mouvement", "Taille", "Vitesse", "Images", "Retourner au demi-tour", "Ecran",
              "Affichage", "Langue", "Pause / Reprendre", "A propos", "Quitter"]


def quadro(w, h, cor):
    return png_rgba(w, h, lambda x, y: cor + (255,))


class Menu(CasoE2E):
    def test_larger_grows_and_stops_at_sixty(self):
        p = self.programa(config=config_com(movimento="parado"))
        p.iniciar()
        p.escolher(*MAIOR)
        self.esperar(lambda: p.valor("tamanho_pct") == "20.5", msg="20.5 written")
        # trunc(1040 * 0.205)
        self.esperar(lambda: p.geometria()[3] == 213, limite=30, msg="taller mascot")
        self.assertEqual(p.geometria()[1] + 213, 1040)
        for _ in range(21):
            p.escolher(*MAIOR)
        self.esperar(lambda: p.valor("tamanho_pct") == "60.0", msg="60.0")
        p.escolher(*MAIOR)
        time.sleep(0.3)
        self.assertEqual(p.valor("tamanho_pct"), "60.0")
        self.assertEqual(p.geometria()[3], 420)  # never above the tallest picture
        p.escolher(*MENOR)
        self.esperar(lambda: p.valor("tamanho_pct") == "58.0", msg="58.0")

    def test_slower_steps_down_to_the_floor(self):
        p = self.programa()
        p.iniciar()
        for esperado in ("1.5", "1.0", "0.5", "0.3", "0.3"):
            p.escolher(*MAIS_DEVAGAR)
            self.esperar(lambda: p.valor("velocidade") == esperado, msg=esperado)

    def test_animation_rate_written_with_six_decimals_and_kept(self):
        p = self.programa(config=config_com(movimento="parado"))
        p.iniciar()
        # The default interval carries the radio mark: 3 min, fourth of the list.
        _, _, itens = p.ler_menu(*SUBMENU_INTERVALO)
        p.fechar_menus()
        self.assertEqual(len(itens), 8)  # off, six intervals, the animation submenu
        self.assertEqual(marcados(itens), [3])
        p.escolher(*QUADROS_24)
        self.esperar(lambda: p.valor("intervalo_min") == "0.000694", msg="0.000694")
        p.escolher(*SAIR)
        self.assertEqual(p.terminar(), 0)
        p.iniciar()
        # After the restart the mark is on 24 FPS, the first rate, and on nothing else.
        _, _, itens = p.ler_menu(*SUBMENU_ANIMACAO)
        p.fechar_menus()
        self.assertEqual(len(itens), 6)  # 24, 15, 12, 8, 5, 2 FPS
        self.assertEqual(marcados(itens), [0])
        self.assertEqual(p.valor("intervalo_min"), "0.000694")

    def test_lock_survives_a_restart(self):
        p = self.programa(config=config_com(movimento="aleatorio", velocidade="12.0"))
        p.iniciar()
        _, _, itens = p.ler_menu(*SUBMENU_MONITOR)
        p.fechar_menus()
        self.assertEqual(marcados(itens), [0])  # all monitors
        p.escolher(*PRENDER)
        # The two keys are saved one after the other: both are waited for.
        self.esperar(lambda: p.valor("monitor") == "preso" and
                     p.valor("monitor_id") == "0,0,1920,1040", msg="preso on 0,0,1920,1040")
        p.matar()
        p.iniciar()
        # Read back at start: the pop-up marks the lock, and the file keeps it.
        _, _, itens = p.ler_menu(*SUBMENU_MONITOR)
        p.fechar_menus()
        self.assertEqual(len(itens), 2)
        self.assertEqual(marcados(itens), [1])
        self.assertEqual(p.valor("monitor"), "preso")
        self.assertEqual(p.valor("monitor_id"), "0,0,1920,1040")
        for _ in range(20):
            x, y, w, h = p.geometria()
            self.assertGreaterEqual(x, 0)
            self.assertGreaterEqual(y, 0)
            self.assertLessEqual(x + w, 1920)
            self.assertLessEqual(y + h, 1040)
            time.sleep(0.1)

    def test_language_change_is_written_and_relabels_the_pop_up(self):
        p = self.programa(config=config_com(movimento="parado"))
        p.iniciar()
        ingles, geo_en, en = p.ler_menu()
        p.fechar_menus()
        p.escolher(*FRANCAIS)
        self.esperar(lambda: p.valor("idioma") == "fr", msg="fr")
        frances, geo_fr, fr = p.ler_menu()
        p.fechar_menus()
        # Still the same menu: as many labelled items, on the same rows (labels differ in their
        # ascenders and descenders only).
        self.assertEqual(len(en), len(ROTULOS_EN))
        self.assertEqual(len(fr), len(en))
        for a, b in zip(en, fr):
            self.assertLessEqual(abs((a[0] + a[1]) - (b[0] + b[1])), 6, "rows %s / %s" % (a, b))
        # Each row differs exactly where the label does (the arrows at the right left out).
        largura = min(geo_en[2], geo_fr[2]) - 30
        for k, (a, b) in enumerate(zip(ROTULOS_EN, ROTULOS_FR)):
            faixa = [min(en[k][0], fr[k][0]), max(en[k][1], fr[k][1]), False]
            igual = faixa_de_menu(ingles, geo_en, faixa, largura) == faixa_de_menu(
                frances, geo_fr, faixa, largura)
            self.assertEqual(igual, a == b, "row %d: %r / %r" % (k, a, b))
        # The language submenu marks French now, fourth of five.
        _, _, idiomas = p.ler_menu(*SUBMENU_IDIOMA)
        p.fechar_menus()
        self.assertEqual(len(idiomas), 5)
        self.assertEqual(marcados(idiomas), [3])

    def test_about_box_opens_and_the_mascot_walks_on(self):
        p = self.programa()
        p.iniciar()
        base = p._abrir_popup()
        time.sleep(0.1)
        p.teclas(*(["Down"] * 10), "Return")  # About
        caixa = self.esperar(lambda: [w for w in p.janelas() - base
                                      if "Zelvik" in p.tela.x(["xprop", "-id", w, "WM_NAME"])],
                             limite=30.0, msg="About box")
        x1 = p.geometria()[0]
        self.esperar(lambda: p.geometria()[0] != x1, limite=30.0,
                     msg="the mascot walking under the About box")
        # Return until the box is gone: the focus can come after the first key.
        fim = time.time() + 60.0
        while p.janelas() != base and time.time() < fim:
            p.xdo("windowfocus", caixa[0].decode(), "sleep", "0.1", "key", "Return")
            p._ate(lambda: p.janelas() == base, limite=2.0)
        self.assertEqual(p.janelas(), base, "the About box did not close")
        self.assertIsNone(p.proc.poll())

    def test_exit_and_escape_end_with_status_zero(self):
        p = self.programa(config=config_com(velocidade="3.5"))
        p.iniciar()
        p.escolher(*SAIR)
        self.assertEqual(p.terminar(), 0)
        self.assertEqual(p.config(), config_com(velocidade="3.5"))
        p.iniciar()
        self.assertEqual(p.sair_com_escape(), 0)
        self.assertEqual(p.config(), config_com(velocidade="3.5"))

    def test_reload_picks_up_the_folder(self):
        imagens = {"a.png": quadro(100, 200, (200, 30, 30)), "b.png": quadro(150, 200, (30, 200, 30))}
        p = self.programa(config=config_com(movimento="parado", intervalo_min="0"), imagens=imagens)
        p.iniciar()
        self.assertEqual(p.geometria()[2:], (96, 192))  # a.png: 100 x 200 scaled to 192 high
        pasta = os.path.join(p.pasta, "image")
        os.remove(os.path.join(pasta, "a.png"))
        with open(os.path.join(pasta, "0.png"), "wb") as f:
            f.write(quadro(50, 200, (30, 30, 200)))
        with open(os.path.join(pasta, "c.png"), "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n broken")
        self.recarregar_ate(p, (48, 192), "first new picture shown")
        # Everything damaged or gone: the built-in pictures.
        for n in os.listdir(pasta):
            os.remove(os.path.join(pasta, n))
        self.recarregar_ate(p, (168, 192), "built-in picture")

    def recarregar_ate(self, p, tamanho, msg):
        """Reload from the pop-up until the mascot has `tamanho`: a busy machine may lose a key
        of the menu walk, and a reload again changes nothing more."""
        for _ in range(3):
            p.escolher(*RECARREGAR)
            if esperar(lambda: p.geometria()[2:] == tamanho, 20):
                return
        self.fail("timed out waiting for " + msg + ": " + repr(p.geometria()))


class Ponteiro(CasoE2E):
    def arrastar(self, p, de, para, passos=12):
        p.xdo("mousemove", *de)
        p.xdo("mousedown", 1)
        for k in range(1, passos + 1):
            p.xdo("mousemove", de[0] + (para[0] - de[0]) * k // passos,
                  de[1] + (para[1] - de[1]) * k // passos)
            time.sleep(0.02)
        p.xdo("mouseup", 1)

    def test_drop_above_the_floor_walks_at_that_height(self):
        p = self.programa(config=config_com(velocidade="12.0", monitor="preso",
                                            monitor_id="0,0,900,1040"))
        p.iniciar()
        p.escolher(*PAUSA)
        x, y, w, h = p.geometria()
        # Grab near the right edge and drop so the bottom is 100 px above the floor.
        de = p.ponto_opaco(da_direita=True)
        alvo_y = 1040 - 100 - h
        self.arrastar(p, de, (400 + de[0] - x, alvo_y + de[1] - y))
        p.escolher(*PAUSA)
        # Watched until it has walked both ways (a turn), however slowly the frames come.
        ys = set()
        xs = [p.geometria()[0]]
        fim = time.time() + 90.0
        while time.time() < fim:
            gx, gy, _, _ = p.geometria()
            ys.add(gy)
            xs.append(gx)
            passos = [b - a for a, b in zip(xs, xs[1:])]
            if any(d > 0 for d in passos) and any(d < 0 for d in passos):
                break
            time.sleep(0.1)
        self.assertEqual(ys, {alvo_y})
        passos = [b - a for a, b in zip(xs, xs[1:])]
        self.assertTrue(any(d > 0 for d in passos) and any(d < 0 for d in passos), "no turn seen")

    def test_drag_keeps_the_grabbed_point_under_the_pointer(self):
        p = self.programa(config=config_com(movimento="parado"))
        p.iniciar()
        x, y, w, h = p.geometria()
        de = p.ponto_opaco(da_direita=True)
        self.arrastar(p, de, (300, 300))
        alvo = (300 - (de[0] - x), 300 - (de[1] - y))
        self.esperar(lambda: p.geometria()[:2] == alvo, limite=20.0, msg="dropped at %s" % (alvo,))
        # A drop below the floor: the walk returns to the floor.
        self.arrastar(p, p.ponto_opaco(), (300, 1000))
        time.sleep(0.2)
        p.escolher((1, "Right"), (0, "Return"))  # Movement > Horizontal
        self.esperar(lambda: p.geometria()[1] + h == 1040, msg="back on the floor")


if __name__ == "__main__":
    unittest.main()
