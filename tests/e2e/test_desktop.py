"""The mascot on the desktop: placement, the colour key, walking, turning, mirroring, switching."""

import time
import unittest

from test_controles import PAUSA
from zelvik_e2e import (CasoE2E, Vigia, config_com, contar_chave, espelhar_linhas, observar,
                        observar_ate, pixel, png_rgba, recorte)


class NoChao(CasoE2E):
    def test_built_in_picture_stands_on_the_floor_without_key_pixels(self):
        p = self.programa(config=config_com(movimento="parado"))
        p.iniciar()
        self.esperar(lambda: sum(p.geometria()[1::2]) == 1040, limite=20.0, msg="on the floor")
        x, y, w, h = p.geometria()
        self.assertEqual((w, h), (168, 192))  # 368 x 420 scaled to 18.5 % of 1040
        self.assertEqual(y + h, 1040)         # the floor of the work area
        self.assertGreaterEqual(x, 0)
        self.assertLessEqual(x + w, 1920)
        cap = self.tela.captura()
        self.assertEqual(contar_chave(cap), 0)
        # The emblem is there, and the desktop (black root) shows at the window's corners.
        opacos = sum(1 for j in range(h) for i in range(w) if pixel(cap, x + i, y + j) != (0, 0, 0))
        self.assertGreater(opacos, w * h // 3)
        self.assertEqual(pixel(cap, x, y), (0, 0, 0))

    def test_walks_at_speed_and_turns_at_the_edges(self):
        # Locked to a narrow strip so that it turns within the test.
        p = self.programa(config=config_com(velocidade="6.0", monitor="preso",
                                            monitor_id="100,0,700,1040"))
        p.iniciar()

        def passos_de(ev):  # within each stretch of watching
            xs = [e[2] if e[0] == "c" else None for e in ev if e[0] in ("c", "t")]
            return [b - a for a, b in zip(xs, xs[1:]) if a is not None and b is not None]

        def visto(ev):
            passos = passos_de(ev)
            return len(passos) > 80 and any(d > 0 for d in passos) and any(d < 0 for d in passos)
        # Watched until it has turned both ways, however slowly the frames come; frames are
        # never faster than one each 33 ms.
        ev, segundos = observar_ate(self.tela, p.janela_id, visto)
        movs = [e for e in ev if e[0] == "c"]
        self.assertGreater(len(movs), 80)
        self.assertLessEqual(len(movs) / segundos, 31.0)
        xs = [e[2] for e in movs]
        passos = passos_de(ev)
        # Every frame moves 6 pixels, except the frames that meet an edge.
        normais = [d for d in passos if abs(d) == 6]
        self.assertGreater(len(normais), len(passos) * 0.8)
        self.assertTrue(any(d > 0 for d in passos) and any(d < 0 for d in passos), "never turned")
        self.assertGreaterEqual(min(xs), 100)
        self.assertLessEqual(max(xs), 700 - 168)
        for e in movs:
            self.assertEqual(e[3] + e[5], 1040)
        self.assertEqual(contar_chave(self.tela.captura()), 0)

    def test_mirrored_picture_heading_left(self):
        p = self.programa(config=config_com(velocidade="12.0", espelhamento="sim", monitor="preso",
                                            monitor_id="0,0,1400,1040"))
        p.iniciar()
        sprites = {}
        fim = time.time() + 90
        while len(sprites) < 2 and time.time() < fim:
            p.escolher(*PAUSA)
            x, y, w, h = p.geometria()
            time.sleep(0.15)
            if p.geometria()[0] != x:
                continue  # the menu missed: not paused
            # The guard is on where it stopped, however long the menu took: far from both edges,
            # its first step after resuming shows which way it faced.
            longe = 250 < x < 1400 - w - 250
            sprite = recorte(self.tela.captura(), x, y, w, h) if longe else None
            # Watched from before the resume: the first move is that first step, one frame long.
            vigia = Vigia(self.tela, p.janela_id, 20.0)
            p.escolher(*PAUSA)
            primeiro = vigia.primeiro_movimento(x, limite=15.0)
            if longe and primeiro is not None and abs(primeiro - x) < 250:
                sprites.setdefault(1 if primeiro > x else -1, sprite)
            time.sleep(0.5)
        self.assertEqual(set(sprites), {1, -1})
        self.assertTrue(sprites[1] != sprites[-1], "the same picture both ways")
        self.assertTrue(sprites[-1] == espelhar_linhas(sprites[1]), "left is not the mirror")


class Trava(CasoE2E):
    def test_lock_with_negative_coordinates(self):
        p = self.programa(config=config_com(movimento="aleatorio", velocidade="12.0",
                                            monitor="preso", monitor_id="-400,-200,600,700"))
        p.iniciar()
        def visto(ev):
            movs = [e for e in ev if e[0] == "c"]
            return len(movs) > 100 and any(e[2] < 0 or e[3] < 0 for e in movs)
        ev, _ = observar_ate(self.tela, p.janela_id, visto)
        ev = [e for e in ev if e[0] == "c"]
        self.assertGreater(len(ev), 100)
        for _, _, x, y, w, h in ev:
            self.assertGreaterEqual(x, -400)
            self.assertGreaterEqual(y, -200)
            self.assertLessEqual(x + w, 600)
            self.assertLessEqual(y + h, 700)
        self.assertTrue(any(e[2] < 0 or e[3] < 0 for e in ev), "never at negative coordinates")


class Troca(CasoE2E):
    def quadros(self, n):
        # Frames of alternating widths so that every switch resizes the window.
        return {"frame_%d.png" % k: png_rgba(100 + (k % 2) * 20, 200,
                                             lambda x, y, k=k: (20 * k % 250, 80, 160, 255))
                for k in range(n)}

    def test_numbered_frames_play_at_24_fps(self):
        p = self.programa(config=config_com(movimento="parado", intervalo_min="0.000694",
                                            tamanho_pct="10.0"),
                          imagens=self.quadros(12))
        p.iniciar()
        # Watched until a hundred switches came; a busy machine makes them late, never early.
        ev, segundos = observar_ate(self.tela, p.janela_id,
                                    lambda ev: sum(1 for e in ev if e[0] == "c") >= 100)
        trocas = [e for e in ev if e[0] == "c"]
        taxa = len(trocas) / segundos
        print("switch rate at 24 FPS: %.2f per second" % taxa)
        self.assertGreaterEqual(len(trocas), 100)
        self.assertLess(taxa, 24.8)
        # Within a stretch of watching, every switch changes the width.
        larguras = [e[4] if e[0] == "c" else None for e in ev if e[0] in ("c", "t")]
        self.assertTrue(all(a != b for a, b in zip(larguras, larguras[1:]) if a and b))

    def test_no_switching_at_zero(self):
        p = self.programa(config=config_com(movimento="parado", intervalo_min="0"),
                          imagens=self.quadros(3))
        p.iniciar()
        ev = observar(self.tela, p.janela_id, 1.5)
        self.assertEqual([e for e in ev if e[0] == "c"], [])


if __name__ == "__main__":
    unittest.main()
