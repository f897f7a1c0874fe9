"""Renders the program icon from the tray artwork: gerar_ico.py ICONE_TRAY.png SAIDA.ico

One .ico with the sizes Windows asks of a program icon. Entries up to 64 pixels are 32-bit BMPs
with their AND mask; the 256-pixel entry is PNG-compressed, as Windows expects at that size. Only
the standard library is used, so the build needs nothing beyond Python itself."""

import math
import os
import struct
import sys
import zlib

TAMANHOS = (16, 20, 24, 32, 48, 64, 256)


def ler_png(dados):
    """(width, height, rows of RGBA bytes) from an 8-bit RGBA, non-interlaced PNG file."""
    if dados[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    i, idat, cab = 8, b"", None
    while i < len(dados):
        n, tipo = struct.unpack(">I4s", dados[i:i + 8])
        corpo = dados[i + 8:i + 8 + n]
        if tipo == b"IHDR":
            cab = struct.unpack(">IIBBBBB", corpo)
        elif tipo == b"IDAT":
            idat += corpo
        elif tipo == b"IEND":
            break
        i += 12 + n
    if not cab:
        raise ValueError("no IHDR")
    w, h, prof, cor, _, _, entrelacado = cab
    if prof != 8 or cor != 6 or entrelacado:
        raise ValueError("expected 8-bit RGBA, not interlaced")
    bruto = zlib.decompress(idat)
    passo = w * 4
    linhas, anterior = [], bytearray(passo)
    for y in range(h):
        k = y * (passo + 1)
        filtro, linha = bruto[k], bytearray(bruto[k + 1:k + 1 + passo])
        for x in range(passo):
            a = linha[x - 4] if x >= 4 else 0
            b = anterior[x]
            c = anterior[x - 4] if x >= 4 else 0
            if filtro == 1:
                linha[x] = (linha[x] + a) & 255
            elif filtro == 2:
                linha[x] = (linha[x] + b) & 255
            elif filtro == 3:
                linha[x] = (linha[x] + (a + b) // 2) & 255
            elif filtro == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                linha[x] = (linha[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
            elif filtro != 0:
                raise ValueError("bad filter")
        linhas.append(bytes(linha))
        anterior = linha
    return w, h, linhas


def nucleo(t):
    # Catmull-Rom: sharp enough at 16 pixels, no ringing worth the name.
    t = abs(t)
    if t < 1:
        return 1.5 * t ** 3 - 2.5 * t ** 2 + 1
    if t < 2:
        return -0.5 * t ** 3 + 2.5 * t ** 2 - 4 * t + 2
    return 0.0


def pesos(origem, destino):
    """For each output sample, [(input index, weight)], the filter widened when shrinking."""
    escala = destino / origem
    largura = 1 / escala if escala < 1 else 1.0
    r = []
    for i in range(destino):
        centro = (i + 0.5) / escala - 0.5
        a, b = math.floor(centro - 2 * largura), math.ceil(centro + 2 * largura)
        lista = [(min(max(j, 0), origem - 1), nucleo((j - centro) / largura)) for j in range(a, b + 1)]
        soma = sum(p for _, p in lista) or 1.0
        r.append([(j, p / soma) for j, p in lista if p])
    return r


def redimensionar(w, h, linhas, lado):
    """Square RGBA picture of `lado` pixels, filtered on premultiplied alpha."""
    pre = [[(px[4 * x] * px[4 * x + 3] / 255, px[4 * x + 1] * px[4 * x + 3] / 255,
             px[4 * x + 2] * px[4 * x + 3] / 255, px[4 * x + 3]) for x in range(w)] for px in linhas]
    px_, py_ = pesos(w, lado), pesos(h, lado)
    horiz = [[tuple(sum(linha[j][c] * p for j, p in px_[x]) for c in range(4)) for x in range(lado)]
             for linha in pre]
    saida = []
    for y in range(lado):
        linha = bytearray()
        for x in range(lado):
            r, g, b, a = (sum(horiz[j][x][c] * p for j, p in py_[y]) for c in range(4))
            a = min(max(a, 0.0), 255.0)
            if a < 0.5:
                linha += b"\0\0\0\0"
                continue
            linha += bytes(min(255, max(0, round(v * 255 / a))) for v in (r, g, b))
            linha.append(round(a))
        saida.append(bytes(linha))
    return saida


def png(lado, linhas):
    def bloco(tipo, dados):
        return (struct.pack(">I", len(dados)) + tipo + dados +
                struct.pack(">I", zlib.crc32(tipo + dados) & 0xFFFFFFFF))
    bruto = b"".join(b"\0" + l for l in linhas)
    return (b"\x89PNG\r\n\x1a\n" + bloco(b"IHDR", struct.pack(">IIBBBBB", lado, lado, 8, 6, 0, 0, 0)) +
            bloco(b"IDAT", zlib.compress(bruto, 9)) + bloco(b"IEND", b""))


def bmp(lado, linhas):
    """The .ico form of a BMP: header with twice the height, BGRA rows bottom-up, AND mask."""
    mascara_passo = (lado + 31) // 32 * 4
    cab = struct.pack("<IiiHHIIiiII", 40, lado, 2 * lado, 1, 32, 0,
                      lado * lado * 4 + mascara_passo * lado, 0, 0, 0, 0)
    cor, mascara = bytearray(), bytearray()
    for linha in reversed(linhas):
        for x in range(lado):
            r, g, b, a = linha[4 * x:4 * x + 4]
            cor += bytes((b, g, r, a))
        bits = bytearray(mascara_passo)
        for x in range(lado):
            if linha[4 * x + 3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mascara += bits
    return cab + bytes(cor) + bytes(mascara)


def main():
    origem, destino = sys.argv[1], sys.argv[2]
    with open(origem, "rb") as f:
        w, h, linhas = ler_png(f.read())
    imagens = []
    for lado in TAMANHOS:
        px = redimensionar(w, h, linhas, lado)
        imagens.append((lado, png(lado, px) if lado >= 256 else bmp(lado, px)))
    saida = struct.pack("<HHH", 0, 1, len(imagens))
    deslocamento = 6 + 16 * len(imagens)
    corpo = b""
    for lado, dados in imagens:
        saida += struct.pack("<BBBBHHII", lado % 256, lado % 256, 0, 0, 1, 32, len(dados),
                             deslocamento + len(corpo))
        corpo += dados
    with open(destino + ".tmp", "wb") as f:
        f.write(saida + corpo)
    os.replace(destino + ".tmp", destino)


if __name__ == "__main__":
    main()
