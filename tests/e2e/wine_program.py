"""The Windows program on its desktop: xinglu-tail.exe and win32_target.exe under Wine
in an X session with its own prefix (see program_base.Program for what each operation
does)."""

import os
import time

import app_defs
from app_defs import DATA_FOLDER
from program_base import Program, Target, window_title
from waits import wait_until
from wine_session import WineSession, windows_path


class WineProgram(Program):
    executable = "xinglu-tail.exe"
    target_name = "win32_target.exe"
    target_title = "win32_target 接收窗口"
    start_bound = 60.0  # Wine's first start of a program in a new prefix can be slow
    step_bound = 15.0
    key_gap = 0.6  # Wine repeats a key held longer
    # Clipboard history and clipboard managers are asked to leave the text alone.
    private_formats = ("ExcludeClipboardContentFromMonitorProcessing",
                       "CanIncludeInClipboardHistory", "CanUploadToCloudClipboard")
    clipboard_locks = True

    def session(self, test_class, **options):
        return WineSession.for_class(test_class, **options)

    def start(self, x, app, cwd=None, env=None, exe=None):
        """exe: the program's path as Windows names it, when not its Unix path."""
        return x.start_exe(exe or os.path.join(app, self.executable), name="xinglu-tail",
                           cwd=cwd or app, env=env)

    def data_folder_without_one_beside(self, x, app):
        return os.path.join(app, DATA_FOLDER)  # portable only: it is made beside it

    def respelled_starts(self, x, app, add_cleanup):
        # A second drive letter for the folder that holds the program's folder, made
        # before the first start: Wine names a Unix path by the drive it finds it on.
        # The first start names the program through Z:, the Unix root.
        dosdevices = os.path.join(x.env["WINEPREFIX"], "dosdevices")
        letter = next(d for d in "yxwvu" if not os.path.lexists(os.path.join(dosdevices, d + ":")))
        drive = os.path.join(dosdevices, letter + ":")
        os.symlink(os.path.dirname(app), drive)
        add_cleanup(os.unlink, drive)
        on_z = windows_path(os.path.join(app, self.executable))
        on_drive = f"{letter.upper()}:\\{os.path.basename(app)}\\{self.executable}"
        return {"exe": on_z}, [("another drive letter", {"exe": on_drive})]

    def _start_target(self, x, record, extra_args):
        args = [self.target_title, windows_path(record), *extra_args]
        return x.start_exe(self.target, args, name="win32_target")

    def end_session(self, x, proc):
        """Wine's log-off: WM_QUERYENDSESSION and WM_ENDSESSION to every window."""
        x.run(["wine", "wineboot", "--end-session"], timeout=self.step_bound)

    holder_title = "win32_target 占用剪贴板"
    offer_title = "win32_target 复制的文字"

    def hold_clipboard(self, x, app, release_after_f8_ms=None):
        """Another program opens the clipboard and keeps it open; with
        release_after_f8_ms, until that long after the next F8. Returns its Target."""
        record = os.path.join(app, "holder-record.json")
        timed = [str(release_after_f8_ms)] if release_after_f8_ms else []
        holder = x.start_exe(self.target, [self.holder_title, windows_path(record),
                                           "--hold-clipboard", *timed], name="clipboard-holder")
        target = Target(holder, self.wait_window(x, self.holder_title, holder), record)
        wait_until(lambda: (r := target.record()) and "holding" in r["events"],
                   timeout=self.step_bound, message="win32_target holds the clipboard open")
        return target if timed else holder

    def offer_clipboard(self, x, app, text):
        """Another program puts `text` on the clipboard; returns its Target."""
        path = os.path.join(app, f"offer-{time.monotonic_ns()}.txt")
        with open(path, "wb") as f:
            f.write(text.encode("utf-8"))
        record = path + ".json"
        proc = x.start_exe(self.target, [self.offer_title, windows_path(record),
                                         "--offer", windows_path(path)],
                           name="clipboard-offer")
        offer = Target(proc, self.wait_window(x, self.offer_title, proc), record)
        wait_until(lambda: (r := offer.record()) and "offered" in r["events"],
                   timeout=self.start_bound, message="win32_target puts the text on the clipboard")
        return offer

    def wait_clipboard_asked(self, x, proc, holder):
        # Windows tells the holder nothing of an open refused to another program; the
        # program asks again for a second, then says who holds it.
        self.answer_message_box(x, proc)

    def _owners(self, proc):
        return [{}]  # the Windows process is not the one started; titles tell windows apart

    def shown_titles(self, x, proc):
        # Wine names every window's class after its process's program; its nameless
        # window is the tray menu.
        return [t for w in x.find_windows(class_name=self.executable)
                if (t := window_title(x, w))]

    def shown(self, text):
        return text  # an edit box keeps CR LF

    def pasted(self, text):
        return text  # a Windows program reads the slot's CR LF

    # Wine docks the icon in trayer itself (its window belongs to Wine's explorer.exe),
    # so the Program's tray_icons holds. Its pop-up menu is a window of the program's
    # class without a name, whose entries share its height evenly.

    def tray_menu(self, x, proc, wait=False):
        def menu():
            for wid in x.find_windows(class_name=self.executable):
                name = x.xdotool("getwindowname", str(wid), check=False)
                if name.rstrip("\n") == "" and x.window_exists(wid):
                    return wid
            return None

        if wait:
            return wait_until(menu, timeout=self.step_bound, message="the tray menu opens")
        return menu()

    def choose_menu_entry(self, x, proc, index):
        menu = self.tray_menu(x, proc, wait=True)
        _, _, width, height = x.geometry(menu)
        x.click(width // 2, round(height * (index + 0.5) / len(app_defs.TRAY_MENU)), window=menu)
