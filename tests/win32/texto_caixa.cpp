// Prints, in UTF-8, the text of every visible message box titled "Zelvik" on the desktop: the
// texts of its static controls, one box a line, with the line breaks inside a text as "\n". For
// the Wine tests, which cannot read a box's text from the X side.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const std::wstring& w) {
    if (w.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                        nullptr);
    return s;
}

std::wstring texto_de(HWND h) {
    wchar_t buf[8192];
    const int n = GetWindowTextW(h, buf, 8192);
    return std::wstring(buf, static_cast<std::size_t>(n > 0 ? n : 0));
}

std::wstring classe_de(HWND h) {
    wchar_t buf[64];
    const int n = GetClassNameW(h, buf, 64);
    return std::wstring(buf, static_cast<std::size_t>(n > 0 ? n : 0));
}

BOOL CALLBACK filho(HWND h, LPARAM lp) {
    auto* linha = reinterpret_cast<std::string*>(lp);
    if (_wcsicmp(classe_de(h).c_str(), L"Static") != 0) return TRUE;
    std::string t = utf8(texto_de(h));
    if (t.empty()) return TRUE;
    std::string escapado;
    for (char c : t) {
        if (c == '\r') continue;
        if (c == '\n')
            escapado += "\\n";
        else
            escapado += c;
    }
    if (!linha->empty()) *linha += ' ';
    *linha += escapado;
    return TRUE;
}

BOOL CALLBACK janela(HWND h, LPARAM) {
    if (!IsWindowVisible(h) || classe_de(h) != L"#32770" || texto_de(h) != L"Zelvik") return TRUE;
    std::string linha;
    EnumChildWindows(h, filho, reinterpret_cast<LPARAM>(&linha));
    std::printf("%s\n", linha.c_str());
    return TRUE;
}

} // namespace

int main() {
    EnumWindows(janela, 0);
    std::fflush(stdout);
    return 0;
}
