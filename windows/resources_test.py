#!/usr/bin/python3
"""The Windows program's resources, read back from the executable with windres.

Usage: resources_test.py WINDRES brevandil.exe
The icon MAINICON (one 32 x 32 image), the version resource (1.0.0.0, US
English, code page 1252, no other fields) and the manifest (common controls
6.0.0.0, asInvoker; no DPI awareness of its own: Qt sets it).
"""
import re
import subprocess
import sys


def main():
    windres, program = sys.argv[1:]
    rc = subprocess.run([windres, "-i", program, "-O", "rc"], capture_output=True, text=True, check=True).stdout
    manifest = "".join(re.findall(r'^\s*"(.*)"\s*$', rc.split("RT_MANIFEST", 1)[1].split("END", 1)[0], re.M))
    checks = [
        ("the icon MAINICON, one 32 x 32 image",
         re.search(r'"MAINICON" 14 /\* RT_GROUP_ICON \*/\s*BEGIN\s*0, 1, 1,.*\n\s*.*\n\s*"\\040\\040', rc)),
        ("file and product version 1.0.0.0",
         "FILEVERSION 1, 0, 0, 0" in rc and "PRODUCTVERSION 1, 0, 0, 0" in rc),
        ("US English, code page 1252, no other fields",
         'VALUE "Translation", 0x409, 1252' in rc and re.search(r'BLOCK "040904E4"\s*BEGIN\s*END', rc)),
        ("the manifest asks for common controls 6.0.0.0",
         'name=""Microsoft.Windows.Common-Controls"" version=""6.0.0.0""' in manifest),
        ("and runs as the user who starts it", 'level=""asInvoker"" uiAccess=""false""' in manifest),
        ("and leaves the DPI awareness to Qt", "dpiAware" not in manifest),
    ]
    failed = 0
    for what, ok in checks:
        print("%s %s" % ("PASS" if ok else "FAIL", what))
        failed += not ok
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
