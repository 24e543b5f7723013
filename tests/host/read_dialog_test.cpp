// The real page dialog, shown by the module during an open (Windows only;
// under Wine it needs a display, e.g. xvfb-run). A second thread finds the
// window, reads and drives its controls while the open waits in the modal
// loop; everything it sees is checked on the test's thread afterwards.
#ifdef _WIN32
#include <windows.h>

#include <stdlib.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "module_fixture.h"
#include "open_sequence.h"
#include "plugin/resource_ids.h"
#include "sti_builder.h"

using sti_test::Bytes;
using sti_test::StiBuilder;

namespace {

const char kDialogTitle[] = "STI - select page";

struct BitmapInfo {
    HBITMAP handle = nullptr;
    int width = 0;
    int height = 0;
};

// What the driving thread saw.
struct Seen {
    bool found = false;
    std::vector<std::string> texts;
    std::vector<LRESULT> itemData;
    std::vector<LRESULT> selections;      // LB_GETCURSEL at each look
    std::vector<BitmapInfo> previews;     // the preview at each look
    RECT previewArea = {0, 0, 0, 0};
    bool openAfterDoubleClick = false;
    HWND owner = nullptr;
};

// Up to a minute: the first window of a fresh Wine prefix can take long.
HWND WaitForDialog() {
    for (int i = 0; i < 2400; ++i) {
        HWND dialog = FindWindowA("#32770", kDialogTitle);
        if (dialog != nullptr && IsWindowVisible(dialog)) return dialog;
        Sleep(25);
    }
    return nullptr;
}

// Lets the dialog's thread handle what was posted to it.
void Settle() { Sleep(300); }

BitmapInfo Preview(HWND dialog) {
    BitmapInfo info;
    HWND control = GetDlgItem(dialog, IDC_PREVIEW);
    info.handle = (HBITMAP)SendMessageA(control, STM_GETIMAGE, IMAGE_BITMAP, 0);
    BITMAP bitmap;
    if (info.handle != nullptr && GetObjectA(info.handle, sizeof bitmap, &bitmap) == (int)sizeof bitmap) {
        info.width = bitmap.bmWidth;
        info.height = bitmap.bmHeight;
    }
    return info;
}

void Look(HWND dialog, Seen* seen) {
    seen->selections.push_back(SendMessageA(GetDlgItem(dialog, IDC_PAGE_LIST), LB_GETCURSEL, 0, 0));
    seen->previews.push_back(Preview(dialog));
}

void ReadList(HWND dialog, Seen* seen) {
    HWND list = GetDlgItem(dialog, IDC_PAGE_LIST);
    LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        char text[64] = {0};
        if (SendMessageA(list, LB_GETTEXTLEN, (WPARAM)i, 0) < (LRESULT)sizeof text)
            SendMessageA(list, LB_GETTEXT, (WPARAM)i, (LPARAM)text);
        seen->texts.push_back(text);
        seen->itemData.push_back(SendMessageA(list, LB_GETITEMDATA, (WPARAM)i, 0));
    }
    GetClientRect(GetDlgItem(dialog, IDC_PREVIEW), &seen->previewArea);
}

// Posts a key through the dialog's message loop, as typing does (Esc only
// reaches the dialog that way).
void PressKey(HWND window, UINT key) {
    PostMessageA(window, WM_KEYDOWN, key, 1);
    PostMessageA(window, WM_KEYUP, key, 0xC0000001);
    Settle();
}

// Hands an arrow key to the list as the message loop would, and returns
// only once the dialog's thread has handled it, preview update included, so
// a slow machine cannot make the next look early.
void SendArrowKey(HWND list, UINT key) {
    SendMessageA(list, WM_KEYDOWN, key, 1);
    SendMessageA(list, WM_KEYUP, key, 0xC0000001);
}

void Click(HWND dialog, int id) { PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// Whether a GDI object still exists.
bool BitmapAlive(HBITMAP bitmap) { return bitmap != nullptr && GetObjectType(bitmap) == OBJ_BITMAP; }

// The preview size the module should choose for a page in the control.
void ExpectedPreview(int width, int height, const RECT& area, int* w, int* h) {
    double sx = (double)area.right / width, sy = (double)area.bottom / height;
    double s = sx < sy ? sx : sy;
    *w = (int)(width * s) > 0 ? (int)(width * s) : 1;
    *h = (int)(height * s) > 0 ? (int)(height * s) : 1;
}

Bytes Pattern(int width, int height) {
    Bytes indices((size_t)width * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) indices[(size_t)y * width + x] = (uint8_t)(1 + ((x / 40 + y / 30) * 37) % 255);
    return indices;
}

// Ends any window of the open's thread, so a dialog that was not found
// cannot keep the test waiting.
BOOL CALLBACK CloseWindowOf(HWND window, LPARAM) {
    PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
}

}  // namespace

class ReadDialogTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        SetModuleEnvironment("STI_NO_UI", nullptr);
        SetModuleEnvironment("STI_PAGE", nullptr);
    }

    // Opens `file` without a page, so the dialog shows, while `drive` runs
    // on a second thread with the dialog's window. If the dialog does not
    // appear, the thread closes whatever dialog it can so the test ends.
    int16_t OpenWithDialog(const Bytes& file, const std::function<void(HWND, Seen*)>& drive, Seen* seen) {
        std::string path = WriteFile("dialog.sti", file);
        DWORD openThread = GetCurrentThreadId();
        std::thread driver([&] {
            HWND dialog = WaitForDialog();
            seen->found = dialog != nullptr;
            if (dialog != nullptr) drive(dialog, seen);
            else EnumThreadWindows(openThread, CloseWindowOf, 0);
        });
        std::string error;
        int16_t result = OpenStiFile(host, path, nullptr, &error);
        driver.join();
        return result;
    }
};

TEST_F(ReadDialogTest, ListsNonEmptyPagesAndOpensTheOnePicked) {
    StiBuilder b;
    b.addPage(32, 48, Pattern(32, 48));
    b.addSub(0, 0, {});
    b.addPage(16, 16, Pattern(16, 16));
    Seen seen;
    int16_t result = OpenWithDialog(
        b.build(),
        [](HWND dialog, Seen* s) {
            ReadList(dialog, s);
            Look(dialog, s);
            SendArrowKey(GetDlgItem(dialog, IDC_PAGE_LIST), VK_DOWN);
            Look(dialog, s);
            // A double-click on the selected entry does not end the dialog.
            HWND list = GetDlgItem(dialog, IDC_PAGE_LIST);
            RECT item;
            SendMessageA(list, LB_GETITEMRECT, 1, (LPARAM)&item);
            LPARAM at = MAKELPARAM(item.left + 2, item.top + 2);
            PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
            PostMessageA(list, WM_LBUTTONUP, 0, at);
            PostMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
            PostMessageA(list, WM_LBUTTONUP, 0, at);
            Settle();
            s->openAfterDoubleClick = IsWindow(dialog) && IsWindowVisible(dialog);
            Look(dialog, s);
            Click(dialog, IDOK);
        },
        &seen);
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.texts, (std::vector<std::string>{"0:  32 x 48", "2:  16 x 16"}));
    EXPECT_EQ(seen.itemData, (std::vector<LRESULT>{0, 2}));
    ASSERT_EQ(seen.previews.size(), 3u);
    EXPECT_EQ(seen.selections, (std::vector<LRESULT>{0, 1, 1}));
    int w = 0, h = 0;
    ExpectedPreview(32, 48, seen.previewArea, &w, &h);
    EXPECT_EQ(seen.previews[0].width, w);
    EXPECT_EQ(seen.previews[0].height, h);
    ExpectedPreview(16, 16, seen.previewArea, &w, &h);
    EXPECT_EQ(seen.previews[1].width, w);
    EXPECT_EQ(seen.previews[1].height, h);
    // The arrow key brought a new bitmap and the replaced one was deleted.
    EXPECT_NE(seen.previews[1].handle, seen.previews[0].handle);
    EXPECT_FALSE(BitmapAlive(seen.previews[0].handle));
    EXPECT_TRUE(seen.openAfterDoubleClick);
    // The last preview went with the dialog.
    EXPECT_FALSE(BitmapAlive(seen.previews[2].handle));

    ASSERT_EQ(result, noErr) << host.ErrorMessage();
    EXPECT_EQ(host.document.width, 16);
    EXPECT_EQ(host.document.height, 16);
    bool logged = false;
    for (const std::string& line : host.NewLogLines()) logged |= line == "ReadStart 16x16 flags=00000028 sub=3 page=2 app=0";
    EXPECT_TRUE(logged);
}

TEST_F(ReadDialogTest, PreviewFitsThePictureArea) {
    StiBuilder b;
    b.addPage(640, 480, Pattern(640, 480));
    b.addPage(1000, 1, Pattern(1000, 1));
    b.addPage(1, 1, Bytes{9});
    // STI_DIALOG_HOLD_MS keeps the dialog up for a screenshot.
    const char* hold = getenv("STI_DIALOG_HOLD_MS");
    Seen seen;
    int16_t result = OpenWithDialog(
        b.build(),
        [hold](HWND dialog, Seen* s) {
            ReadList(dialog, s);
            Look(dialog, s);
            if (hold != nullptr) Sleep((DWORD)atoi(hold));
            HWND list = GetDlgItem(dialog, IDC_PAGE_LIST);
            SendArrowKey(list, VK_DOWN);
            Look(dialog, s);
            SendArrowKey(list, VK_DOWN);
            Look(dialog, s);
            SendArrowKey(list, VK_UP);
            SendArrowKey(list, VK_UP);
            Look(dialog, s);
            Click(dialog, IDOK);
        },
        &seen);
    ASSERT_TRUE(seen.found);
    ASSERT_EQ(seen.previews.size(), 4u);
    const int sizes[4][2] = {{640, 480}, {1000, 1}, {1, 1}, {640, 480}};
    for (int i = 0; i < 4; ++i) {
        int w = 0, h = 0;
        ExpectedPreview(sizes[i][0], sizes[i][1], seen.previewArea, &w, &h);
        EXPECT_EQ(seen.previews[i].width, w) << i;
        EXPECT_EQ(seen.previews[i].height, h) << i;
    }
    // In a 200 x 180 area: 640 x 480 shows at 200 x 150, 1 x 1 at 180 x 180.
    if (seen.previewArea.right == 200 && seen.previewArea.bottom == 180) {
        EXPECT_EQ(seen.previews[0].height, 150);
        EXPECT_EQ(seen.previews[2].width, 180);
    }
    EXPECT_EQ(seen.selections, (std::vector<LRESULT>{0, 1, 2, 0}));
    ASSERT_EQ(result, noErr) << host.ErrorMessage();
    EXPECT_EQ(host.document.width, 640);
}

TEST_F(ReadDialogTest, CancelEscapeAndCloseBoxCancelTheOpen) {
    StiBuilder b;
    b.addPage(4, 4, Pattern(4, 4));
    b.addPage(8, 2, Pattern(8, 2));
    Bytes file = b.build();
    struct Way {
        const char* name;
        std::function<void(HWND)> act;
    };
    const Way ways[] = {
        {"Cancel", [](HWND dialog) { Click(dialog, IDCANCEL); }},
        {"Esc", [](HWND dialog) { PressKey(GetDlgItem(dialog, IDC_PAGE_LIST), VK_ESCAPE); }},
        {"close box", [](HWND dialog) { PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        host.ResetRecord();
        host.NewLogLines();
        Seen seen;
        int16_t result = OpenWithDialog(
            file,
            [&](HWND dialog, Seen* s) {
                Look(dialog, s);
                way.act(dialog);
            },
            &seen);
        ASSERT_TRUE(seen.found);
        EXPECT_EQ(result, userCanceledErr);
        EXPECT_EQ(host.ErrorMessage(), "");
        for (const std::string& line : host.NewLogLines()) {
            EXPECT_NE(line.rfind("ERROR", 0), 0u) << line;
            EXPECT_NE(line.rfind("ReadStart", 0), 0u) << line;
        }
        EXPECT_EQ(host.record.revertInfo, nullptr);
        EXPECT_EQ(host.slot, 0);
        ASSERT_EQ(seen.previews.size(), 1u);
        EXPECT_FALSE(BitmapAlive(seen.previews[0].handle));
    }
}

// The editor's platform data names the window that owns the dialog; a
// null window there leaves the choice to the active window.
TEST_F(ReadDialogTest, TheEditorsWindowOwnsTheDialog) {
    HWND editor = CreateWindowExA(0, "STATIC", "editor", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(editor, nullptr);
    StiBuilder b;
    b.addPage(4, 4, Pattern(4, 4));
    b.addPage(8, 2, Pattern(8, 2));
    const Bytes file = b.build();
    struct PlatformData {
        intptr_t window;  // the first member: the window that owns dialogs
    };
    for (HWND given : {editor, (HWND) nullptr}) {
        SCOPED_TRACE(given != nullptr ? "editor window" : "no window");
        PlatformData platform = {(intptr_t)given};
        host.record.platformData = &platform;
        HWND active = GetActiveWindow();
        Seen seen;
        int16_t result = OpenWithDialog(
            file,
            [](HWND dialog, Seen* s) {
                s->owner = GetWindow(dialog, GW_OWNER);
                Click(dialog, IDOK);
            },
            &seen);
        host.record.platformData = nullptr;
        ASSERT_TRUE(seen.found);
        EXPECT_EQ(seen.owner, given != nullptr ? editor : active);
        EXPECT_EQ(result, noErr);
    }
    DestroyWindow(editor);
}

// An open for a preview (the editor's file browsers) shows no dialog and
// takes the first page with a size.
TEST_F(ReadDialogTest, AnOpenForAPreviewShowsNoDialog) {
    StiBuilder b;
    b.addSub(0, 0, {});
    b.addPage(8, 2, Pattern(8, 2));
    b.addPage(4, 4, Pattern(4, 4));
    std::string path = WriteFile("preview.sti", b.build());
    host.record.openForPreview = 1;
    std::atomic<bool> done(false), found(false);
    DWORD openThread = GetCurrentThreadId();
    std::thread watch([&] {
        while (!done && !found) {
            HWND dialog = FindWindowA("#32770", kDialogTitle);
            if (dialog != nullptr) {
                found = true;
                EnumThreadWindows(openThread, CloseWindowOf, 0);
            }
            Sleep(25);
        }
    });
    std::string error;
    int16_t result = OpenStiFile(host, path, nullptr, &error);
    done = true;
    watch.join();
    host.record.openForPreview = 0;
    EXPECT_FALSE(found);
    ASSERT_EQ(result, noErr) << error;
    EXPECT_EQ(host.document.width, 8);
    EXPECT_EQ(host.document.height, 2);
}

TEST_F(ReadDialogTest, EmptyListOkLeadsToTheSizeError) {
    StiBuilder b;
    b.width = 4;
    b.height = 4;
    b.addSub(0, 3, Bytes(3, 0));
    b.addSub(5, 0, {});
    Seen seen;
    int16_t result = OpenWithDialog(
        b.build(),
        [](HWND dialog, Seen* s) {
            ReadList(dialog, s);
            Look(dialog, s);
            Click(dialog, IDOK);
        },
        &seen);
    ASSERT_TRUE(seen.found);
    EXPECT_TRUE(seen.texts.empty());
    EXPECT_EQ(seen.selections, (std::vector<LRESULT>{LB_ERR}));
    EXPECT_EQ(seen.previews[0].handle, nullptr);
    EXPECT_EQ(result, errReportString);
    EXPECT_EQ(host.ErrorMessage(), "STI image size is out of range");
}
#endif
