// The layer at a display scale, in a real window: told that its DPI changed
// (as when it is moved to a monitor of another scale), a window takes the
// suggested rectangle and lays out, hit-tests, sizes its fonts and picks its
// pictures in scaled units.
#include <windows.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <string>

#include "dui/dui.h"
#include "temp_folder.h"
#include "win/window_dpi.h"

namespace {

using qx::test::TempFolder;
using qx::test::WriteFile;

constexpr char kLayout[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Window size="200,100" caption="0,0,0,20">
  <Font id="1" name="Tahoma" size="12" />
  <VerticalLayout>
    <Button name="b" float="true" pos="10,30,0,0" width="50" height="30" font="1"
            normalimage="file='pic.bmp' source='0,0,50,30'" />
  </VerticalLayout>
</Window>)";

void Put32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
}
void Chunk(std::string& out, const char* type, const std::string& body) {
  Put32(out, static_cast<uint32_t>(body.size()));
  const std::string typed = type + body;
  out += typed;
  Put32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size())));
}

// A BMP and a PNG of one opaque colour each.
std::string SolidBmp(int w, int h, uint32_t bgra) {
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = w;
  info.biHeight = h;
  info.biPlanes = 1;
  info.biBitCount = 32;
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info;
  std::string out(reinterpret_cast<const char*>(&file), sizeof file);
  out.append(reinterpret_cast<const char*>(&info), sizeof info);
  for (int i = 0; i < w * h; ++i) out.append(reinterpret_cast<const char*>(&bgra), 4);
  return out;
}
std::string SolidPng(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  std::string rows;
  for (int y = 0; y < h; ++y) {
    rows.push_back(0);
    for (int x = 0; x < w; ++x) rows += {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b), '\xFF'};
  }
  std::string packed(compressBound(rows.size()), '\0');
  uLongf size = packed.size();
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(rows.data()), rows.size());
  packed.resize(size);
  std::string out("\x89PNG\r\n\x1a\n", 8), header;
  Put32(header, w);
  Put32(header, h);
  header += {8, 6, 0, 0, 0};
  Chunk(out, "IHDR", header);
  Chunk(out, "IDAT", packed);
  Chunk(out, "IEND", "");
  return out;
}

class ScaleWindow : public DuiLib::WindowImplBase {
 protected:
  const char* GetWindowClassName() const override { return "QxScaleTest"; }
  std::wstring GetSkinFolder() override { return L""; }
  std::wstring GetSkinFile() override { return L"scale.xml"; }
};

// The colour the button's picture paints at the manager's DPI.
COLORREF PaintedPicture(DuiLib::CPaintManagerUI& manager, const RECT& dest) {
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  HBITMAP canvas = ::CreateCompatibleBitmap(screen, dest.right + 1, dest.bottom + 1);
  HGDIOBJ old = ::SelectObject(dc, canvas);
  manager.DrawImage(dc, L"file='pic.bmp' source='0,0,50,30'", dest);
  const COLORREF colour = ::GetPixel(dc, (dest.left + dest.right) / 2, (dest.top + dest.bottom) / 2);
  ::SelectObject(dc, old);
  ::DeleteObject(canvas);
  ::DeleteDC(dc);
  ::ReleaseDC(nullptr, screen);
  return colour;
}

TEST(DisplayScale, AMoveToAMonitorOfAnotherScaleLaysTheWindowOutAgain) {
  TempFolder skin("dui-scale");
  WriteFile(skin / "scale.xml", kLayout);
  WriteFile(skin / "pic.bmp", SolidBmp(50, 30, 0xFFFF0000));       // red
  WriteFile(skin / "pic@200.png", SolidPng(100, 60, 0, 0xFF, 0));  // green
  DuiLib::CPaintManagerUI::SetInstance(::GetModuleHandleW(nullptr));
  DuiLib::CPaintManagerUI::SetResourcePath(std::wstring(skin.Path().begin(), skin.Path().end()) + L"\\");

  ScaleWindow window;
  ASSERT_TRUE(window.Create(nullptr, "scale", WS_POPUP, 0, 10, 10, 50, 50));
  DuiLib::CPaintManagerUI& manager = window.PaintManager();
  // This test program declares no awareness: the system shows it at 96.
  ASSERT_EQ(manager.GetDpi(), 96);
  RECT rc;
  ::GetWindowRect(window, &rc);
  EXPECT_EQ(rc.right - rc.left, 200);
  EXPECT_EQ(rc.bottom - rc.top, 100);
  DuiLib::CControlUI* button = manager.FindControl(L"b");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetPos().left, 10);
  EXPECT_EQ(PaintedPicture(manager, {0, 0, 50, 30}), RGB(0xFF, 0, 0));

  RECT suggested = {100, 50, 500, 250};
  window.SendMessage(qx::win::kDpiChangedMessage, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(manager.GetDpi(), 192);
  ::GetWindowRect(window, &rc);
  EXPECT_EQ(rc.left, 100);
  EXPECT_EQ(rc.right - rc.left, 400);
  EXPECT_EQ(rc.bottom - rc.top, 200);
  const RECT& pos = button->GetPos();
  EXPECT_EQ(pos.left, 20);
  EXPECT_EQ(pos.top, 60);
  EXPECT_EQ(pos.right, 120);
  EXPECT_EQ(pos.bottom, 120);
  LOGFONTW font{};
  ::GetObjectW(manager.GetFont(1), sizeof font, &font);
  EXPECT_EQ(font.lfHeight, -24);
  // The caption ends at 40 pixels now; a point below it is the page's.
  EXPECT_EQ(window.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(300, 50 + 30)), HTCAPTION);
  EXPECT_EQ(window.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(300, 50 + 45)), HTCLIENT);
  // The picture drawn for twice the size, not the 1x one stretched; at 144
  // the same one, scaled down.
  EXPECT_EQ(PaintedPicture(manager, {0, 0, 100, 60}), RGB(0, 0xFF, 0));
  window.SendMessage(qx::win::kDpiChangedMessage, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(button->GetPos().right - button->GetPos().left, 75);
  EXPECT_EQ(PaintedPicture(manager, {0, 0, 75, 45}), RGB(0, 0xFF, 0));
  ::DestroyWindow(window);
}

}  // namespace
