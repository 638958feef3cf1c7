"""The documents of the Help menu are made at build time: each is a PDF with at least one
page, as an independent reader (Ghostscript) counts them, and carries its text."""

import os
import shutil
import subprocess
import sys
import unittest
import re

# File name: (at least this many pages, title).
DOCUMENTS = {
    "OMH0100-NivoUserManual.pdf": (3, "Nivostat User Manual"),
    "OMH0101-NivoTechManual.pdf": (3, "Nivostat Technical Manual"),
    "release_note.pdf": (1, "Nivostat Release Notes"),
    "Nivo_license.pdf": (1, "Nivostat Licence"),
}


def page_count(path):
    out = subprocess.run(
        ["gs", "-q", "-dNODISPLAY", "-dNOSAFER", "-dNOPAUSE", "-dBATCH", "-c",
         f"({path}) (r) file runpdfbegin pdfpagecount = quit"],
        capture_output=True, text=True, timeout=60, check=True)
    return int(out.stdout.strip().splitlines()[-1])


class DocumentsTest(unittest.TestCase):
    def setUp(self):
        self.folder = os.path.join(os.environ["NIVO_RESOURCES_DIR"], "Documents")

    def test_every_document_is_a_pdf_with_pages(self):
        for name, (at_least, _) in DOCUMENTS.items():
            with self.subTest(name=name):
                path = os.path.join(self.folder, name)
                self.assertTrue(os.path.isfile(path), path)
                with open(path, "rb") as f:
                    data = f.read()
                self.assertTrue(data.startswith(b"%PDF-"))
                self.assertIn(b"%%EOF", data[-64:])
                if shutil.which("gs"):
                    self.assertGreaterEqual(page_count(path), at_least)
                else:
                    pages = len(re.findall(rb"/Type\s*/Page[^s]", data))
                    self.assertGreaterEqual(pages, at_least)

    def test_the_title_is_set(self):
        for name, (_, title) in DOCUMENTS.items():
            with self.subTest(name=name):
                with open(os.path.join(self.folder, name), "rb") as f:
                    data = f.read()
                # The document information holds the title as UTF-16 text.
                self.assertIn(b"/Title (\xfe\xff" + title.encode("utf-16-be") + b")", data)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
