"""What a person sees of a generated page: headless Chromium loads it and says which of its pictures
loaded. Shared by the tour's and the fleet's page tests."""
import os
import re
import shutil
import subprocess
import tempfile

# Marks every image of the page once it has loaded (or failed) and the page with data-checked.
MARKER = ('<script>window.addEventListener("load",function(){for(const i of document.images)'
          'i.setAttribute("data-loaded",i.complete&&i.naturalWidth>0?"yes":"no");'
          'document.body.setAttribute("data-checked","yes")});</script>')


def loaded_page(folder, page):
    """(the page's DOM once loaded, its images, the images that did not load) in headless Chromium."""
    check = os.path.join(folder, "check-" + page)
    with open(os.path.join(folder, page), encoding="utf-8") as f:
        text = f.read()
    with open(check, "w", encoding="utf-8") as f:
        f.write(text.replace("</body>", MARKER + "</body>"))
    profile = tempfile.mkdtemp(prefix="page-check-chromium-")
    try:
        dom = subprocess.run(["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                              "--no-first-run", "--disable-background-networking", "--disable-component-update",
                              "--disable-sync", "--user-data-dir=" + profile, "--virtual-time-budget=20000",
                              "--dump-dom", "file://" + check],
                             capture_output=True, text=True, timeout=120).stdout
    finally:
        shutil.rmtree(profile, ignore_errors=True)
        os.remove(check)
    if 'data-checked="yes"' not in dom:
        raise AssertionError("Chromium did not finish loading %s:\n%s" % (page, dom[:2000]))
    images = re.findall(r"<img [^>]*>", dom)
    broken = [i for i in images if 'data-loaded="yes"' not in i]
    return dom, images, broken
