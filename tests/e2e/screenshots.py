#!/usr/bin/env python3
"""Takes the README's screenshots of the program's four windows, on Linux and under Wine,
the Windows program also at 150 % (144 dpi: windows-150-*.png).

Each program runs on a private virtual display with a copy of its folder: sample tails in
the slots and a signature page served on 127.0.0.1 (made here, in this file). The splash is
taken as it comes up, then the main window, the help window and the signature page window,
each opened from the main window's buttons as a user would. Every picture is the window
with its frame, cut from a screenshot of the display.

The Linux program's tray icon is taken too, in Xfce's panel (a StatusNotifier host)
with the menu the panel shows for it: the panel's corner (linux-tray-notifier.png).

    screenshots.py --linux-app <linux build>/app --windows-app <windows build>/app --out docs
"""

import argparse
import os

import linux_program
import page_server
import wine_program
import wine_session
import x_session
from app_defs import HELP_TITLE, MAIN_TITLE, OPTIONS_FILE, PAGE_TITLE, SPLASH_TITLE, data_file
from program_base import click_control
from waits import wait_until
TAILS = {
    1: "—— 来自星鹿仔的小尾巴 ——",
    2: "路过，顶一下！\r\n（按 F9 贴上的第二条小尾巴）",
    3: "楼主辛苦了，支持原创。",
}
PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>个性签名</title>
<style>body{font-family:'Noto Sans CJK SC',sans-serif;margin:0 0 0 60px;background:#f6f8fc}
h1{font-size:20px;color:#1f52c0;margin:16px 0}li{margin:8px 0;padding:8px;background:#fff;
border:1px solid #d6deeb;border-radius:4px;list-style:none}</style></head><body>
<h1>个性签名 · 搜索结果</h1><ul>
<li>心若向阳，无畏悲伤。</li><li>慢慢来，比较快。</li><li>把日子过成诗。</li>
<li>今天也要好好吃饭。</li><li>温柔半两，从容一生。</li><li>山高路远，看世界也找自己。</li>
</ul></body></html>""".encode("utf-8")



def shoot(x, wid, dest, quiet=False):
    """Saves window `wid` with its frame, cut from a screenshot of the display."""
    left, top, width, height = x.geometry(wid)
    fl, fr, ft, fb = x.frame_extents(wid)
    crop = f"{width + fl + fr}x{height + ft + fb}+{left - fl}+{top - ft}"
    x.run(["import", "-window", "root", "-crop", crop, "+repage", dest], timeout=30)
    if not quiet:
        print(f"  {dest}")


def settled(x, wid, dest):
    """Shoots until two pictures in a row are alike: a page has finished drawing."""
    previous = None

    def same():
        nonlocal previous
        shoot(x, wid, dest, quiet=True)
        with open(dest, "rb") as f:
            data = f.read()
        alike, previous = data == previous, data
        return alike
    wait_until(same, timeout=30, interval=0.5, message="the window stops changing")
    print(f"  {dest}")


def take(program, session, prefix, out):
    server = page_server.PageServer(PAGE, "/signatures?keyword=demo")
    with session as x:
        app = program.prepare_app(x, tails=TAILS, options={1: 0, 2: 1, 3: 0})
        with open(data_file(app, OPTIONS_FILE), "ab") as f:
            f.write(f"[web]\r\nsignature={server.url}\r\n".encode("ascii"))
        proc = program.start(x, app)
        splash = x.wait_window(name=SPLASH_TITLE, timeout=program.start_bound, proc=proc)
        settled(x, splash, os.path.join(out, f"{prefix}-splash.png"))
        main = x.wait_window(name=MAIN_TITLE, timeout=program.start_bound, proc=proc)
        x.move_pointer(1, 1)
        settled(x, main, os.path.join(out, f"{prefix}-main.png"))

        click_control(x, main, "Form1", "Command4")
        help_window = x.wait_window(name=HELP_TITLE, timeout=program.step_bound, proc=proc)
        x.move_pointer(1, 1)
        settled(x, help_window, os.path.join(out, f"{prefix}-help.png"))
        click_control(x, help_window, "Form2", "Command1")
        wait_until(lambda: not x.find_windows(name=HELP_TITLE), timeout=program.step_bound,
                   message="the help window closes")

        click_control(x, main, "Form1", "Command2")
        page = x.wait_window(name=PAGE_TITLE, timeout=program.start_bound, proc=proc)
        x.move_pointer(1, 1)
        settled(x, page, os.path.join(out, f"{prefix}-signatures.png"))
    server.close()


TRAY_CORNER = "300x100+0+0"  # the panel's corner with the icon and its menu


def take_notifier_tray(program, out):
    """The icon in xfce4-panel's status tray, with the menu the panel shows for it."""
    with x_session.XSession(name="screenshots-tray", notifier=True, wm="xfwm4") as x:
        proc = program.start(x, program.prepare_app(x, tails=TAILS))
        main = x.wait_window(name=MAIN_TITLE, timeout=program.start_bound, proc=proc)
        x.activate(main)
        click_control(x, main, "Form1", "Command3")  # 后台运行
        left, top, width, height = wait_until(
            lambda: not x.find_windows(name=MAIN_TITLE) and x.panel_icons(),
            timeout=program.step_bound, message="the icon shows in the panel")
        x.click(left + width // 2, top + height // 2, button=3)
        wait_until(x.popup_menu, timeout=program.step_bound, message="the panel's menu opens")
        dest = os.path.join(out, "linux-tray-notifier.png")
        previous = None

        def settled():
            nonlocal previous
            x.run(["import", "-window", "root", "-crop", TRAY_CORNER, "+repage", dest],
                  timeout=30)
            with open(dest, "rb") as f:
                data = f.read()
            alike, previous = data == previous, data
            return alike
        wait_until(settled, timeout=30, interval=0.5, message="the menu stops changing")
        print(f"  {dest}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--linux-app", help="the Linux program's folder (<build>/app)")
    parser.add_argument("--windows-app", help="the Windows program's folder (<build>/app)")
    parser.add_argument("--out", required=True, help="folder for the PNG files")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    if args.linux_app:
        print("Linux:")
        program = linux_program.LinuxProgram(args.linux_app)
        take(program, x_session.XSession(name="screenshots-linux", trayer=True), "linux", args.out)
        take_notifier_tray(program, args.out)
    if args.windows_app:
        print("Windows (Wine):")
        program = wine_program.WineProgram(args.windows_app)
        take(program, wine_session.WineSession(name="screenshots-wine", trayer=True), "windows",
             args.out)
        print("Windows (Wine) at 150 %:")
        take(program, wine_session.WineSession(name="screenshots-wine-150", trayer=True, dpi=144,
                                          screen="1920x1536x24"),
             "windows-150", args.out)


if __name__ == "__main__":
    main()
