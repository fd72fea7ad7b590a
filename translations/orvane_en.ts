<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>QObject</name>
    <message>
        <source>Duplizieren</source>
        <translation>Duplicate</translation>
    </message>
    <message>
        <source>Löschen</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Nach vorne</source>
        <translation>Bring forward</translation>
    </message>
    <message>
        <source>Nach hinten</source>
        <translation>Send backward</translation>
    </message>
    <message>
        <source>Ganz nach vorne</source>
        <translation>Bring to front</translation>
    </message>
    <message>
        <source>Ganz nach hinten</source>
        <translation>Send to back</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Programmdaten fehlen</source>
        <translation>Program data missing</translation>
    </message>
    <message>
        <source>Die Programmdaten von Orvane (Stil, Symbole) wurden nicht gefunden. Gesucht in:
%1

Das Programm läuft ohne sie weiter; bitte installiere es neu.</source>
        <translation>Orvane&apos;s program data (style, symbols) were not found. Looked in:
%1

The program goes on without them; please reinstall it.</translation>
    </message>
    <message>
        <source>Programmdaten nicht gefunden (style.qss, icons/) in: %1</source>
        <translation>program data not found (style.qss, icons/) in: %1</translation>
    </message>
</context>
<context>
    <name>orvane::CaptureMenu</name>
    <message>
        <source>📷 Aufnehmen</source>
        <translation>📷 Capture</translation>
    </message>
    <message>
        <source>Ganzer Bildschirm</source>
        <translation>Full screen</translation>
    </message>
    <message>
        <source>Fenster</source>
        <translation>Window</translation>
    </message>
    <message>
        <source>Bereich</source>
        <translation>Region</translation>
    </message>
    <message>
        <source>keine</source>
        <translation>none</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>Verzögerung: %1</source>
        <translation>Delay: %1</translation>
    </message>
</context>
<context>
    <name>orvane::CommandLine</name>
    <message>
        <source>Sucht in DATEI nach Geheimnissen (E-Mail, Telefon, IBAN, Kartennummer, IP-Adresse, Schlüssel, Links mit Token) und gibt je Fund eine JSON-Zeile mit Kategorie und Rahmen aus, nie den Text.</source>
        <translation>Looks for secrets in FILE (e-mail, phone, IBAN, card number, IP address, key, links with a token) and prints one JSON line per finding with its category and box, never the text.</translation>
    </message>
    <message>
        <source>Schreibt DATEI nach AUSGABE, mit jedem gefundenen Geheimnis geschwärzt.</source>
        <translation>Writes FILE to OUTPUT with every secret found blacked out.</translation>
    </message>
    <message>
        <source>--find-secrets und --redact-secrets brauchen die Datei, die durchsucht werden soll: orvane --find-secrets DATEI, orvane --redact-secrets AUSGABE DATEI</source>
        <translation>--find-secrets and --redact-secrets need the file to search: orvane --find-secrets FILE, orvane --redact-secrets OUTPUT FILE</translation>
    </message>
    <message>
        <source>Die Datei konnte nicht geöffnet werden. Details: %1</source>
        <translation>The file could not be opened. Details: %1</translation>
    </message>
    <message>
        <source>Orvane – Schnelle Bildbeschriftung und Vektor-Markups für Screenshots und Fotos.</source>
        <translation>Orvane – fast image annotation and vector markups for screenshots and photos.</translation>
    </message>
    <message>
        <source>Rendert DATEI ohne Fenster nach AUSGABE (JPEG, PNG oder PDF nach der Endung) und beendet sich.</source>
        <translation>Renders FILE to OUTPUT without a window (JPEG, PNG or PDF by its ending) and exits.</translation>
    </message>
    <message>
        <source>AUSGABE</source>
        <translation>OUTPUT</translation>
    </message>
    <message>
        <source>DATEI</source>
        <translation>FILE</translation>
    </message>
    <message>
        <source>Ein Bild (JPEG, PNG) oder ein Orvane-Projekt (.orvane), das geöffnet wird.</source>
        <translation>An image (JPEG, PNG) or an Orvane project (.orvane) to open.</translation>
    </message>
    <message>
        <source>[DATEI]</source>
        <translation>[FILE]</translation>
    </message>
    <message>
        <source>Es kann nur eine Datei geöffnet werden.</source>
        <translation>Only one file can be opened.</translation>
    </message>
    <message>
        <source>--export braucht die Datei, die gerendert werden soll: orvane --export AUSGABE DATEI</source>
        <translation>--export needs the file to render: orvane --export OUTPUT FILE</translation>
    </message>
    <message>
        <source>Die Ausgabe „%1“ braucht die Endung .jpg, .jpeg, .png oder .pdf.</source>
        <translation>The output “%1” needs the ending .jpg, .jpeg, .png or .pdf.</translation>
    </message>
    <message>
        <source>Das Projekt konnte nicht geöffnet werden. Details: %1</source>
        <translation>The project could not be opened. Details: %1</translation>
    </message>
    <message>
        <source>Das Bild konnte nicht geladen werden. Details: %1</source>
        <translation>The image could not be loaded. Details: %1</translation>
    </message>
    <message>
        <source>Nimmt ein Bildschirmfoto auf und öffnet es: screen (ganzer Bildschirm), window (aktives Fenster) oder region (Bereich wählen). Mit --export wird es ohne Editor nach AUSGABE geschrieben.</source>
        <translation>Takes a screenshot and opens it: screen (full screen), window (active window) or region (pick a region). With --export it is written to OUTPUT without the editor.</translation>
    </message>
    <message>
        <source>ART</source>
        <translation>MODE</translation>
    </message>
    <message>
        <source>Wartet vor dem Bildschirmfoto SEKUNDEN lang (0 bis %1).</source>
        <translation>Waits SECONDS before the screenshot (0 to %1).</translation>
    </message>
    <message>
        <source>SEKUNDEN</source>
        <translation>SECONDS</translation>
    </message>
    <message>
        <source>--delay gilt nur zusammen mit --capture.</source>
        <translation>--delay only works together with --capture.</translation>
    </message>
    <message>
        <source>Unbekannte Art „%1“ für --capture: screen, window oder region.</source>
        <translation>Unknown mode “%1” for --capture: screen, window or region.</translation>
    </message>
    <message>
        <source>--delay braucht eine ganze Zahl von 0 bis %1 Sekunden.</source>
        <translation>--delay needs a whole number from 0 to %1 seconds.</translation>
    </message>
    <message>
        <source>--capture öffnet das Bildschirmfoto; eine Datei kann nicht zugleich geöffnet werden.</source>
        <translation>--capture opens the screenshot; a file cannot be opened at the same time.</translation>
    </message>
    <message>
        <source>Ein Bildschirmfoto wird als .png, .jpg oder .jpeg geschrieben, nicht als „%1“.</source>
        <translation>A screenshot is written as .png, .jpg or .jpeg, not as “%1”.</translation>
    </message>
    <message>
        <source>Aufnahme abgebrochen.</source>
        <translation>Capture cancelled.</translation>
    </message>
    <message>
        <source>Das Bildschirmfoto konnte nicht geschrieben werden. Details: %1</source>
        <translation>The screenshot could not be written. Details: %1</translation>
    </message>
    <message>
        <source>Die Ausgabe „%1“ ist die Eingabedatei selbst und würde sie überschreiben. Bitte eine andere Ausgabedatei angeben.</source>
        <translation>The output “%1” is the input file itself and would overwrite it. Please name another output file.</translation>
    </message>
</context>
<context>
    <name>orvane::CountdownWidget</name>
    <message>
        <source>Bildschirmfoto</source>
        <translation>Screenshot</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Aufnahme abbrechen (Esc)</source>
        <translation>Cancel the capture (Esc)</translation>
    </message>
    <message>
        <source>Aufnahme in %1 s – Esc bricht ab</source>
        <translation>Capture in %1 s – Esc cancels</translation>
    </message>
</context>
<context>
    <name>orvane::DocumentManager</name>
    <message>
        <source>Für das Bild ist nicht genügend Arbeitsspeicher vorhanden.</source>
        <translation>There is not enough memory for the image.</translation>
    </message>
    <message>
        <source>Unbekannter Fehler.</source>
        <translation>Unknown error.</translation>
    </message>
    <message>
        <source>Das Bild konnte nicht als PNG kodiert werden: %1</source>
        <translation>The image could not be encoded as PNG: %1</translation>
    </message>
    <message>
        <source>Die Datei „%1“ kann nicht zum Schreiben geöffnet werden: %2</source>
        <translation>The file “%1” cannot be opened for writing: %2</translation>
    </message>
    <message>
        <source>Die Datei „%1“ konnte nicht vollständig geschrieben werden. Ist der Datenträger voll?</source>
        <translation>The file “%1” could not be written completely. Is the disk full?</translation>
    </message>
    <message>
        <source>Das Seitenformat der PDF-Datei wurde abgelehnt.</source>
        <translation>The page format of the PDF file was refused.</translation>
    </message>
    <message>
        <source>Die PDF-Datei „%1“ kann nicht beschrieben werden.</source>
        <translation>The PDF file “%1” cannot be written.</translation>
    </message>
    <message>
        <source>PDF wird erstellt …</source>
        <translation>Creating PDF …</translation>
    </message>
    <message>
        <source>PDF wird gespeichert …</source>
        <translation>Saving PDF …</translation>
    </message>
    <message>
        <source>Die PDF-Seite konnte nicht abgeschlossen werden.</source>
        <translation>The PDF page could not be finished.</translation>
    </message>
    <message>
        <source>Der Dateiname „%1“ hat keine Endung, die ein Bildformat nennt.</source>
        <translation>The file name “%1” has no ending that names an image format.</translation>
    </message>
    <message>
        <source>Die Endung „%1“ nennt kein bekanntes Bildformat. Bitte .jpg, .jpeg oder .png verwenden.</source>
        <translation>The ending “%1” names no known image format. Please use .jpg, .jpeg or .png.</translation>
    </message>
    <message>
        <source>Das Bild konnte nicht als %1 kodiert werden: %2</source>
        <translation>The image could not be encoded as %1: %2</translation>
    </message>
    <message>
        <source>Änderungen speichern?</source>
        <translation>Save changes?</translation>
    </message>
    <message>
        <source>Ja</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Nein</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Du hast ungespeicherte Änderungen am Bild. Möchtest du diese speichern, bevor ein anderes Bild geladen wird?</source>
        <translation>You have unsaved changes to the image. Do you want to save them before another image is loaded?</translation>
    </message>
    <message>
        <source>Bild wird berechnet …</source>
        <translation>Rendering image …</translation>
    </message>
    <message>
        <source>Bild öffnen</source>
        <translation>Open image</translation>
    </message>
    <message>
        <source>Projekt wird geöffnet …</source>
        <translation>Opening project …</translation>
    </message>
    <message>
        <source>Bild wird geöffnet …</source>
        <translation>Opening image …</translation>
    </message>
    <message>
        <source>Projekt wird gespeichert …</source>
        <translation>Saving project …</translation>
    </message>
    <message>
        <source>Fehler beim Laden</source>
        <translation>Error while loading</translation>
    </message>
    <message>
        <source>Das Projekt konnte nicht geöffnet werden.

Details: %1</source>
        <translation>The project could not be opened.

Details: %1</translation>
    </message>
    <message>
        <source>Das Bild konnte nicht geladen werden. Möglicherweise ist das Dateiformat nicht unterstützt oder die Datei ist beschädigt.

Details: %1</source>
        <translation>The image could not be loaded. The file format may not be supported or the file may be damaged.

Details: %1</translation>
    </message>
    <message>
        <source>Hinweis</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>Es gibt kein Bild zum Speichern.</source>
        <translation>There is no image to save.</translation>
    </message>
    <message>
        <source>Fehler beim Speichern</source>
        <translation>Error while saving</translation>
    </message>
    <message>
        <source>Das Bild konnte nicht gespeichert werden.

Details: %1</source>
        <translation>The image could not be saved.

Details: %1</translation>
    </message>
    <message>
        <source>Bild speichern unter</source>
        <translation>Save image as</translation>
    </message>
    <message>
        <source>Das Projekt konnte nicht gespeichert werden.

Details: %1</source>
        <translation>The project could not be saved.

Details: %1</translation>
    </message>
    <message>
        <source>Gespeichert</source>
        <translation>Saved</translation>
    </message>
    <message>
        <source>Projekt wurde erfolgreich gespeichert.</source>
        <translation>The project was saved.</translation>
    </message>
    <message>
        <source>Bild wird gespeichert …</source>
        <translation>Saving image …</translation>
    </message>
    <message>
        <source>Bild wurde erfolgreich gespeichert.</source>
        <translation>The image was saved.</translation>
    </message>
    <message>
        <source>Es gibt kein Bild zum Exportieren.</source>
        <translation>There is no image to export.</translation>
    </message>
    <message>
        <source>PDF speichern unter</source>
        <translation>Save PDF as</translation>
    </message>
    <message>
        <source>Die Zeichenfläche ist nicht verfügbar.</source>
        <translation>The canvas is not available.</translation>
    </message>
    <message>
        <source>PDF wurde erfolgreich als echtes Vektor-Dokument gespeichert.</source>
        <translation>The PDF was saved as a true vector document.</translation>
    </message>
    <message>
        <source>Fehler</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>PDF konnte nicht gespeichert werden:
%1</source>
        <translation>The PDF could not be saved:
%1</translation>
    </message>
    <message>
        <source>Kein Bild in der Zwischenablage vorhanden.</source>
        <translation>There is no image on the clipboard.</translation>
    </message>
    <message>
        <source>Bild wird eingefügt …</source>
        <translation>Pasting image …</translation>
    </message>
    <message>
        <source>Bild konnte nicht aus der Zwischenablage geladen werden:
%1</source>
        <translation>The image could not be loaded from the clipboard:
%1</translation>
    </message>
    <message>
        <source>Es gibt kein Bild zum Kopieren.</source>
        <translation>There is no image to copy.</translation>
    </message>
    <message>
        <source>Bild wird kopiert …</source>
        <translation>Copying image …</translation>
    </message>
    <message>
        <source>Bild konnte nicht in die Zwischenablage kopiert werden:
%1</source>
        <translation>The image could not be copied to the clipboard:
%1</translation>
    </message>
    <message>
        <source>Kopiert</source>
        <translation>Copied</translation>
    </message>
    <message>
        <source>Das bearbeitete Bild wurde in die Zwischenablage kopiert.</source>
        <translation>The marked-up image was copied to the clipboard.</translation>
    </message>
    <message>
        <source>Schreibfehler oder zu wenig Arbeitsspeicher</source>
        <translation>write error or not enough memory</translation>
    </message>
    <message>
        <source>Bilder und Projekte</source>
        <translation>Images and projects</translation>
    </message>
    <message>
        <source>Alle Dateien</source>
        <translation>All files</translation>
    </message>
    <message>
        <source>JPEG Bild</source>
        <translation>JPEG image</translation>
    </message>
    <message>
        <source>PNG Bild</source>
        <translation>PNG image</translation>
    </message>
    <message>
        <source>Orvane-Projekt</source>
        <translation>Orvane project</translation>
    </message>
    <message>
        <source>PDF Dokument</source>
        <translation>PDF document</translation>
    </message>
    <message>
        <source>Zwischenablage</source>
        <translation>Clipboard</translation>
    </message>
    <message>
        <source>bild</source>
        <translation>image</translation>
    </message>
    <message>
        <source>_markiert</source>
        <translation>_marked</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Bild einfügen</source>
        <translation>Insert picture</translation>
    </message>
    <message>
        <source>Es ist bereits ein Bild geöffnet. Soll das neue Bild als eigenes Dokument geöffnet oder in das Bild eingefügt werden?</source>
        <translation>A picture is open already. Should the new picture open as a document of its own or be inserted into the picture?</translation>
    </message>
    <message>
        <source>Als neues Dokument öffnen</source>
        <translation>Open as new document</translation>
    </message>
    <message>
        <source>In das Bild einfügen</source>
        <translation>Insert into the picture</translation>
    </message>
    <message>
        <source>Das Bild konnte nicht eingefügt werden:
%1</source>
        <translation>The picture could not be inserted:
%1</translation>
    </message>
</context>
<context>
    <name>orvane::ImageLoad</name>
    <message>
        <source>Nicht genug Arbeitsspeicher für das Bild.</source>
        <translation>Not enough memory for the image.</translation>
    </message>
    <message>
        <source>Nicht genug Arbeitsspeicher zum Drehen.</source>
        <translation>Not enough memory to rotate.</translation>
    </message>
    <message>
        <source>Nicht genug Arbeitsspeicher zum Zuschneiden.</source>
        <translation>Not enough memory to crop.</translation>
    </message>
    <message>
        <source>Die Datei ist kein unterstütztes Bild (JPEG oder PNG erwartet).</source>
        <translation>The file is not a supported image (JPEG or PNG expected).</translation>
    </message>
    <message>
        <source>Die Bilddaten sind beschädigt oder unvollständig.</source>
        <translation>The image data are damaged or incomplete.</translation>
    </message>
    <message>
        <source>Das Bild ist mit %1 × %2 Pixeln zu groß (höchstens %3 Megapixel).</source>
        <translation>At %1 × %2 pixels the image is too large (at most %3 megapixels).</translation>
    </message>
    <message>
        <source>Die Datei wurde nicht gefunden.</source>
        <translation>The file was not found.</translation>
    </message>
    <message>
        <source>Die Datei konnte nicht gelesen werden (%1).</source>
        <translation>The file could not be read (%1).</translation>
    </message>
    <message>
        <source>Die Bilddaten sind beschädigt oder unvollständig (%1).</source>
        <translation>The image data are damaged or incomplete (%1).</translation>
    </message>
    <message>
        <source>Das Bild konnte nicht dekodiert werden (%1).</source>
        <translation>The image could not be decoded (%1).</translation>
    </message>
    <message>
        <source>Nicht genug Arbeitsspeicher, um das Bild zu öffnen.</source>
        <translation>Not enough memory to open the image.</translation>
    </message>
    <message>
        <source>Die Datei konnte nicht gelesen werden.</source>
        <translation>The file could not be read.</translation>
    </message>
    <message>
        <source>Die Datei „%1“ wurde nicht gefunden.</source>
        <translation>The file “%1” was not found.</translation>
    </message>
    <message>
        <source>„%1“ ist keine Datei.</source>
        <translation>“%1” is not a file.</translation>
    </message>
    <message>
        <source>Die Datei „%1“ ist leer.</source>
        <translation>The file “%1” is empty.</translation>
    </message>
    <message>
        <source>Die Datei „%1“ konnte nicht gelesen werden (%2).</source>
        <translation>The file “%1” could not be read (%2).</translation>
    </message>
    <message>
        <source>Die Datei „%1“ konnte nicht vollständig gelesen werden.</source>
        <translation>The file “%1” could not be read completely.</translation>
    </message>
    <message>
        <source>Es sind keine Bilddaten vorhanden.</source>
        <translation>There are no image data.</translation>
    </message>
    <message>
        <source>Nur JPEG- und PNG-Bilder lassen sich einfügen.</source>
        <translation>Only JPEG and PNG pictures can be inserted.</translation>
    </message>
</context>
<context>
    <name>orvane::MainWindow</name>
    <message>
        <source>Noch kein Bild zum Einsetzen: zuerst ein Bild mit Strg+V oder durch Hineinziehen in das Dokument einfügen.</source>
        <translation>No picture to place yet: first insert a picture with Ctrl+V or by dragging it into the document.</translation>
    </message>
    <message>
        <source>Orvane wurde beim letzten Mal nicht ordnungsgemäß beendet. Ungespeicherte Änderungen an „%1“ können wiederhergestellt werden.</source>
        <translation>Orvane did not end properly last time. Unsaved changes to “%1” can be restored.</translation>
    </message>
    <message>
        <source>

Zuletzt gesichert: %1</source>
        <translation>

Last backed up: %1</translation>
    </message>
    <message>
        <source>Wiederherstellen?</source>
        <translation>Restore?</translation>
    </message>
    <message>
        <source>Wiederherstellen</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>Verwerfen</source>
        <translation>Discard</translation>
    </message>
    <message>
        <source>Zuletzt geöffnet</source>
        <translation>Recently opened</translation>
    </message>
    <message>
        <source>Die Datei „%1“ gibt es nicht mehr. Sie wurde aus der Liste entfernt.</source>
        <translation>The file “%1” no longer exists. It was removed from the list.</translation>
    </message>
    <message>
        <source>%1[*] – Orvane</source>
        <translation>%1[*] – Orvane</translation>
    </message>
    <message>
        <source>Fehler beim Wiederherstellen</source>
        <translation>Error while restoring</translation>
    </message>
    <message>
        <source>Du hast ungespeicherte Änderungen am Bild. Möchtest du diese vor dem Schließen speichern?</source>
        <translation>You have unsaved changes to the image. Do you want to save them before closing?</translation>
    </message>
    <message>
        <source>Du hast ungespeicherte Änderungen am Bild. Möchtest du diese speichern, bevor das Update installiert wird und Orvane sich beendet?</source>
        <translation>You have unsaved changes to the image. Do you want to save them before the update is installed and Orvane quits?</translation>
    </message>
    <message>
        <source>Über Orvane</source>
        <translation>About Orvane</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>Bildgröße</source>
        <translation>Image size</translation>
    </message>
    <message>
        <source>Zoom: %1 %</source>
        <translation>Zoom: %1 %</translation>
    </message>
    <message>
        <source>%1 × %2 Pixel</source>
        <translation>%1 × %2 pixels</translation>
    </message>
    <message>
        <source>&lt;h3&gt;Orvane v%1&lt;/h3&gt;&lt;p&gt;Schnelle Bildbeschriftung und Vektor-Markups für Screenshots und Fotos.&lt;/p&gt;&lt;p&gt;&lt;b&gt;Website:&lt;/b&gt; &lt;a href=&quot;%2&quot; style=&quot;color: #007acc;&quot;&gt;%3&lt;/a&gt;&lt;/p&gt;&lt;p&gt;&lt;b&gt;Support-E-Mail:&lt;/b&gt; &lt;a href=&quot;mailto:%4&quot; style=&quot;color: #007acc;&quot;&gt;%4&lt;/a&gt;&lt;/p&gt;&lt;p&gt;Lizenz: MIT. Erstellt mit Qt, verwendet unter der GNU LGPL Version 3.&lt;/p&gt;</source>
        <translation>&lt;h3&gt;Orvane v%1&lt;/h3&gt;&lt;p&gt;Fast image annotation and vector markups for screenshots and photos.&lt;/p&gt;&lt;p&gt;&lt;b&gt;Website:&lt;/b&gt; &lt;a href=&quot;%2&quot; style=&quot;color: #007acc;&quot;&gt;%3&lt;/a&gt;&lt;/p&gt;&lt;p&gt;&lt;b&gt;Support e-mail:&lt;/b&gt; &lt;a href=&quot;mailto:%4&quot; style=&quot;color: #007acc;&quot;&gt;%4&lt;/a&gt;&lt;/p&gt;&lt;p&gt;Licence: MIT. Built with Qt, used under the GNU LGPL version 3.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Nicht genug Arbeitsspeicher.</source>
        <translation>Not enough memory.</translation>
    </message>
    <message>
        <source>Unbekannter Fehler.</source>
        <translation>Unknown error.</translation>
    </message>
    <message>
        <source>Der Befehl konnte nicht ausgeführt werden. Das Dokument ist unverändert.

Details: %1</source>
        <translation>The command could not be carried out. The document is unchanged.

Details: %1</translation>
    </message>
    <message>
        <source>Fehler beim Laden von style.qss: %1</source>
        <translation>Error loading style.qss: %1</translation>
    </message>
    <message>
        <source>Rückgängig fehlgeschlagen</source>
        <translation>Undo failed</translation>
    </message>
    <message>
        <source>Wiederholen fehlgeschlagen</source>
        <translation>Redo failed</translation>
    </message>
    <message>
        <source>Löschen fehlgeschlagen</source>
        <translation>Delete failed</translation>
    </message>
    <message>
        <source>Drehen fehlgeschlagen</source>
        <translation>Rotate failed</translation>
    </message>
    <message>
        <source>Zuschneiden fehlgeschlagen</source>
        <translation>Crop failed</translation>
    </message>
    <message>
        <source>Das Dokument konnte nicht wiederhergestellt werden. Die Sicherung bleibt erhalten und wird beim nächsten Start wieder angeboten.

Details: %1</source>
        <translation>The document could not be restored. The backup is kept and will be offered again at the next start.

Details: %1</translation>
    </message>
    <message>
        <source>Bildschirmfoto fehlgeschlagen</source>
        <translation>Screenshot failed</translation>
    </message>
    <message>
        <source>Fehler</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>orvane::PhotoGraphicsView</name>
    <message>
        <source>Fehler beim Laden</source>
        <translation>Error while loading</translation>
    </message>
    <message>
        <source>Das Projekt konnte nicht geöffnet werden.</source>
        <translation>The project could not be opened.</translation>
    </message>
    <message>
        <source>Das hineingezogene Bild konnte nicht geladen werden. Möglicherweise ist das Dateiformat nicht unterstützt oder die Datei ist beschädigt.</source>
        <translation>The dropped image could not be loaded. The file format may not be supported or the file may be damaged.</translation>
    </message>
    <message>
        <source>Fehler bei der Anzeige</source>
        <translation>Display error</translation>
    </message>
    <message>
        <source>Das geladene Bild konnte in der Zeichenfläche nicht dargestellt werden.

Details: %1</source>
        <translation>The loaded image could not be shown on the canvas.

Details: %1</translation>
    </message>
    <message>
        <source>Bild hierher ziehen</source>
        <translation>Drag an image here</translation>
    </message>
    <message>
        <source>oder ein Bild öffnen, aufnehmen oder mit Strg+V einfügen</source>
        <translation>or open an image, capture one or paste with Ctrl+V</translation>
    </message>
</context>
<context>
    <name>orvane::PortalScreenshot</name>
    <message>
        <source>Der Bildschirmfoto-Dienst des Desktops hat nicht rechtzeitig geantwortet.</source>
        <translation>The desktop’s screenshot service did not answer in time.</translation>
    </message>
    <message>
        <source>Es läuft kein D-Bus-Sitzungsbus.</source>
        <translation>No D-Bus session bus is running.</translation>
    </message>
    <message>
        <source>Der Desktop bietet keinen Bildschirmfoto-Dienst an.</source>
        <translation>The desktop offers no screenshot service.</translation>
    </message>
    <message>
        <source>Der Desktop-Dienst kennt keine Bildschirmfotos (Screenshot-Schnittstelle fehlt).</source>
        <translation>The desktop service knows no screenshots (the Screenshot interface is missing).</translation>
    </message>
    <message>
        <source>Der Bildschirmfoto-Dienst des Desktops meldet einen Fehler: %1</source>
        <translation>The desktop’s screenshot service reports an error: %1</translation>
    </message>
    <message>
        <source>Der Bildschirmfoto-Dienst des Desktops konnte kein Bild aufnehmen.</source>
        <translation>The desktop’s screenshot service could not take a picture.</translation>
    </message>
    <message>
        <source>Der Desktop hat kein lesbares Bildschirmfoto geliefert (%1).</source>
        <translation>The desktop delivered no readable screenshot (%1).</translation>
    </message>
    <message>
        <source>keine Adresse</source>
        <translation>no address</translation>
    </message>
    <message>
        <source>Das Bildschirmfoto „%1“ konnte nicht geladen werden. Details: %2</source>
        <translation>The screenshot “%1” could not be loaded. Details: %2</translation>
    </message>
</context>
<context>
    <name>orvane::ProjectFile</name>
    <message>
        <source>Eine Zahl des Dokuments ist nicht endlich.</source>
        <translation>A number in the document is not finite.</translation>
    </message>
    <message>
        <source>Das Feld „%1“ hat einen Typ, den das Projektformat nicht kennt.</source>
        <translation>The field “%1” has a type the project format does not know.</translation>
    </message>
    <message>
        <source>Die Datei ist kein Orvane-Projekt (kein ZIP-Archiv).</source>
        <translation>The file is not an Orvane project (not a ZIP archive).</translation>
    </message>
    <message>
        <source>Das Archiv konnte nicht gelesen werden (%1).</source>
        <translation>The archive could not be read (%1).</translation>
    </message>
    <message>
        <source>Das ZIP-Archiv ist beschädigt (%1).</source>
        <translation>The ZIP archive is damaged (%1).</translation>
    </message>
    <message>
        <source>Das Archiv enthält zu viele Einträge (%1, höchstens %2).</source>
        <translation>The archive holds too many entries (%1, at most %2).</translation>
    </message>
    <message>
        <source>Das Archiv enthält einen unzulässigen Pfad („%1“).</source>
        <translation>The archive holds a path that is not allowed (“%1”).</translation>
    </message>
    <message>
        <source>Im Projekt fehlt der Eintrag „%1“.</source>
        <translation>The project lacks the entry “%1”.</translation>
    </message>
    <message>
        <source>Der Eintrag „%1“ ist beschädigt.</source>
        <translation>The entry “%1” is damaged.</translation>
    </message>
    <message>
        <source>Der Eintrag „%1“ ist verschlüsselt.</source>
        <translation>The entry “%1” is encrypted.</translation>
    </message>
    <message>
        <source>Der Eintrag „%1“ ist zu groß (%2 MB, höchstens %3 MB).</source>
        <translation>The entry “%1” is too large (%2 MB, at most %3 MB).</translation>
    </message>
    <message>
        <source>Der Eintrag „%1“ ist verdächtig stark komprimiert.</source>
        <translation>The entry “%1” is suspiciously highly compressed.</translation>
    </message>
    <message>
        <source>Der Eintrag „%1“ kann nicht entpackt werden (%2).</source>
        <translation>The entry “%1” cannot be unpacked (%2).</translation>
    </message>
    <message>
        <source>Der Eintrag „%1“ ist beschädigt (%2).</source>
        <translation>The entry “%1” is damaged (%2).</translation>
    </message>
    <message>
        <source>Der Eintrag „%1“ ist länger als angegeben.</source>
        <translation>The entry “%1” is longer than stated.</translation>
    </message>
    <message>
        <source>„%1“</source>
        <translation>“%1”</translation>
    </message>
    <message>
        <source>%1, Feld „%2“</source>
        <translation>%1, field “%2”</translation>
    </message>
    <message>
        <source>%1 hat den falschen Typ.</source>
        <translation>%1 has the wrong type.</translation>
    </message>
    <message>
        <source>%1 liegt außerhalb des erlaubten Bereichs.</source>
        <translation>%1 is outside the allowed range.</translation>
    </message>
    <message>
        <source>Objekt %1</source>
        <translation>Object %1</translation>
    </message>
    <message>
        <source>%1 ist kein JSON-Objekt.</source>
        <translation>%1 is not a JSON object.</translation>
    </message>
    <message>
        <source>%1 hat die unbekannte Art „%2“.</source>
        <translation>%1 has the unknown kind “%2”.</translation>
    </message>
    <message>
        <source>%1 hat dieselbe Kennung wie ein anderes Objekt.</source>
        <translation>%1 has the same id as another object.</translation>
    </message>
    <message>
        <source>document.json ist kein gültiges JSON (%1 an Stelle %2).</source>
        <translation>document.json is not valid JSON (%1 at offset %2).</translation>
    </message>
    <message>
        <source>document.json enthält kein JSON-Objekt.</source>
        <translation>document.json holds no JSON object.</translation>
    </message>
    <message>
        <source>In document.json fehlt die Formatnummer.</source>
        <translation>document.json lacks the format number.</translation>
    </message>
    <message>
        <source>Das Projekt hat das Format %1 und wurde mit einer neueren Version von Orvane gespeichert; diese Version liest Format %2.</source>
        <translation>The project has format %1 and was saved by a newer version of Orvane; this version reads format %2.</translation>
    </message>
    <message>
        <source>Bild</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>Das Bild ist mit %1 × %2 Pixeln zu groß (höchstens %3 Megapixel).</source>
        <translation>At %1 × %2 pixels the image is too large (at most %3 megapixels).</translation>
    </message>
    <message>
        <source>Das Projekt enthält zu viele Objekte (%1, höchstens %2).</source>
        <translation>The project holds too many objects (%1, at most %2).</translation>
    </message>
    <message>
        <source>Der Bildeintrag „%1“ enthält kein Bild dieser Art.</source>
        <translation>The image entry “%1” holds no image of that kind.</translation>
    </message>
    <message>
        <source>Das Bild des Projekts ist unbrauchbar: %1</source>
        <translation>The project’s image is unusable: %1</translation>
    </message>
    <message>
        <source>Das Bild des Projekts hat %1 × %2 Pixel statt der angegebenen %3 × %4.</source>
        <translation>The project’s image has %1 × %2 pixels instead of the stated %3 × %4.</translation>
    </message>
    <message>
        <source>Der Eintrag „%1“ ist zu groß.</source>
        <translation>The entry “%1” is too large.</translation>
    </message>
    <message>
        <source>Der Eintrag „%1“ kann nicht gelesen werden (%2).</source>
        <translation>The entry “%1” cannot be read (%2).</translation>
    </message>
    <message>
        <source>Die Datei „%1“ wurde nicht gefunden.</source>
        <translation>The file “%1” was not found.</translation>
    </message>
    <message>
        <source>„%1“ ist keine Datei.</source>
        <translation>“%1” is not a file.</translation>
    </message>
    <message>
        <source>Die Datei ist zu groß für ein Projekt.</source>
        <translation>The file is too large for a project.</translation>
    </message>
    <message>
        <source>Die Datei konnte nicht gelesen werden (%1).</source>
        <translation>The file could not be read (%1).</translation>
    </message>
    <message>
        <source>Das Bild konnte nicht als PNG kodiert werden: %1</source>
        <translation>The image could not be encoded as PNG: %1</translation>
    </message>
    <message>
        <source>Das Bild des Dokuments ist weder JPEG noch PNG.</source>
        <translation>The document’s image is neither JPEG nor PNG.</translation>
    </message>
    <message>
        <source>Die Vorschau konnte nicht erstellt werden.</source>
        <translation>The preview could not be made.</translation>
    </message>
    <message>
        <source>Nicht genug Arbeitsspeicher für das Projekt.</source>
        <translation>Not enough memory for the project.</translation>
    </message>
    <message>
        <source>Das Projekt konnte nicht angelegt werden (%1).</source>
        <translation>The project could not be created (%1).</translation>
    </message>
    <message>
        <source>Das Projekt konnte nicht gepackt werden (%1).</source>
        <translation>The project could not be packed (%1).</translation>
    </message>
    <message>
        <source>Das Projekt konnte nicht gepackt werden.</source>
        <translation>The project could not be packed.</translation>
    </message>
    <message>
        <source>Der Zuschnitt des Projekts liegt nicht im Bild (%1 × %2 Pixel).</source>
        <translation>The project’s crop lies outside the picture (%1 × %2 pixels).</translation>
    </message>
    <message>
        <source>Der Zuschnitt des Projekts ist %1 × %2 Pixel groß, das Bild aber %3 × %4.</source>
        <translation>The project’s crop is %1 × %2 pixels, but the image is %3 × %4.</translation>
    </message>
    <message>
        <source>Der Eintrag „%1“ ist kürzer als angegeben.</source>
        <translation>The entry “%1” is shorter than stated.</translation>
    </message>
    <message>
        <source>%1 ist kein Symbolname des Katalogs (erlaubt sind nur Buchstaben, Ziffern, „_“ und „-“, höchstens %2 Zeichen).</source>
        <translation>%1 is not a symbol name of the catalog (only letters, digits, “_” and “-” are allowed, at most %2 characters).</translation>
    </message>
    <message>
        <source>%1 liegt außerhalb des erlaubten Bereichs (%2 bis %3).</source>
        <translation>%1 lies outside the allowed range (%2 to %3).</translation>
    </message>
    <message>
        <source>%1 ist zu lang (%2 Zeichen, höchstens %3).</source>
        <translation>%1 is too long (%2 characters, at most %3).</translation>
    </message>
    <message>
        <source>Ein Objekt der Art „%1“ hat im Feld „%2“ einen unzulässigen Wert und kann nicht gespeichert werden.</source>
        <translation>An object of the kind “%1” has a value not allowed in the field “%2” and cannot be saved.</translation>
    </message>
    <message>
        <source>Das Projekt würde zu groß (höchstens %1 MB).</source>
        <translation>The project would be too large (at most %1 MB).</translation>
    </message>
    <message>
        <source>Das Dokument enthält zu viele eingefügte Bilder (%1, höchstens %2).</source>
        <translation>The document holds too many inserted pictures (%1, at most %2).</translation>
    </message>
    <message>
        <source>Das Projekt enthält zu viele eingefügte Bilder (höchstens %1).</source>
        <translation>The project holds too many inserted pictures (at most %1).</translation>
    </message>
    <message>
        <source>Der Bildeintrag „%1“ passt nicht zu seinem Namen.</source>
        <translation>The picture entry “%1” does not match its name.</translation>
    </message>
    <message>
        <source>Die eingefügten Bilder des Projekts sind zu groß oder unlesbar (höchstens %1 Megapixel zusammen).</source>
        <translation>The project&apos;s inserted pictures are too large or unreadable (at most %1 megapixels together).</translation>
    </message>
    <message>
        <source>Das eingefügte Bild „%1“ ist unbrauchbar: %2</source>
        <translation>The inserted picture “%1” is unusable: %2</translation>
    </message>
</context>
<context>
    <name>orvane::RecentFiles</name>
    <message>
        <source>Zuletzt geöffnet</source>
        <translation>Recently opened</translation>
    </message>
    <message>
        <source>(keine)</source>
        <translation>(none)</translation>
    </message>
    <message>
        <source>Liste leeren</source>
        <translation>Clear list</translation>
    </message>
</context>
<context>
    <name>orvane::Recovery</name>
    <message>
        <source>Die Wiederherstellungsdatei „%1“ konnte nicht geschrieben werden: %2</source>
        <translation>The recovery file “%1” could not be written: %2</translation>
    </message>
    <message>
        <source>Das Bild konnte nicht als PNG kodiert werden: %1</source>
        <translation>The image could not be encoded as PNG: %1</translation>
    </message>
    <message>
        <source>Der Ordner für die Wiederherstellung ist nicht beschreibbar.</source>
        <translation>The recovery folder is not writable.</translation>
    </message>
    <message>
        <source>Der Ordner kann nicht angelegt werden.</source>
        <translation>The folder cannot be created.</translation>
    </message>
    <message>
        <source>Die Sitzung enthält keine vollständige Sicherung.</source>
        <translation>The session holds no complete backup.</translation>
    </message>
</context>
<context>
    <name>orvane::RegionOverlay</name>
    <message>
        <source>Bereich wählen</source>
        <translation>Pick a region</translation>
    </message>
    <message>
        <source>%1 × %2</source>
        <translation>%1 × %2</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1, %2</translation>
    </message>
</context>
<context>
    <name>orvane::RenderEngine</name>
    <message>
        <source>Nicht genug Arbeitsspeicher für ein Bild von %1 × %2 Pixeln</source>
        <translation>Not enough memory for an image of %1 × %2 pixels</translation>
    </message>
    <message>
        <source>SVG-Dokument kann nicht gelesen werden</source>
        <translation>SVG document cannot be read</translation>
    </message>
    <message>
        <source>Objekt vom Typ &quot;%1&quot;: Feld &quot;%2&quot; %3</source>
        <translation>Object of kind &quot;%1&quot;: field &quot;%2&quot; %3</translation>
    </message>
    <message>
        <source>fehlt</source>
        <translation>is missing</translation>
    </message>
    <message>
        <source>ist keine Zahl</source>
        <translation>is not a number</translation>
    </message>
    <message>
        <source>Keine Schrift für die Textdarstellung verfügbar</source>
        <translation>No font available to draw text</translation>
    </message>
    <message>
        <source>Nicht genug Arbeitsspeicher, um die Markierungen auf ein Bild von %1 × %2 Pixeln zu zeichnen</source>
        <translation>Not enough memory to draw the markups on an image of %1 × %2 pixels</translation>
    </message>
    <message>
        <source>Unbekannte Farbe: &quot;%1&quot;</source>
        <translation>Unknown colour: &quot;%1&quot;</translation>
    </message>
</context>
<context>
    <name>orvane::ScreenCapture</name>
    <message>
        <source>Bildschirmfoto %1.png</source>
        <translation>Screenshot %1.png</translation>
    </message>
    <message>
        <source>Es konnte kein Bildschirmfoto aufgenommen werden.

Details: %1</source>
        <translation>No screenshot could be taken.

Details: %1</translation>
    </message>
    <message>
        <source>Der Bildschirm konnte nicht gelesen werden. Auf Wayland-Desktops braucht Orvane dafür den Bildschirmfoto-Dienst des Desktops (xdg-desktop-portal).</source>
        <translation>The screen could not be read. On Wayland desktops Orvane needs the desktop’s screenshot service (xdg-desktop-portal) for this.</translation>
    </message>
    <message>
        <source>Es ist kein aktives Fenster zu finden. Klicke das Fenster während der Verzögerung an oder wähle „Bereich“ und klicke darauf.</source>
        <translation>No active window was found. Click the window during the delay, or choose “Region” and click it.</translation>
    </message>
</context>
<context>
    <name>orvane::SidebarWidget</name>
    <message>
        <source>Texteingabe:</source>
        <translation>Text:</translation>
    </message>
    <message>
        <source>Textgröße:</source>
        <translation>Text size:</translation>
    </message>
    <message>
        <source>Stärke:</source>
        <translation>Width:</translation>
    </message>
    <message>
        <source>Farbe:</source>
        <translation>Colour:</translation>
    </message>
    <message>
        <source>Hintergrund:</source>
        <translation>Background:</translation>
    </message>
    <message>
        <source>Schriftart:</source>
        <translation>Font:</translation>
    </message>
    <message>
        <source>Stil:</source>
        <translation>Style:</translation>
    </message>
    <message>
        <source>Effekt:</source>
        <translation>Effect:</translation>
    </message>
    <message>
        <source>Linienstil:</source>
        <translation>Line style:</translation>
    </message>
    <message>
        <source>Von Ecke zu Ecke; mit gedrückter Umschalttaste ein Kreis.</source>
        <translation>Corner to corner; hold Shift for a circle.</translation>
    </message>
    <message>
        <source>Füllung:</source>
        <translation>Fill:</translation>
    </message>
    <message>
        <source>Keine</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Farbe 30 %</source>
        <translation>Colour at 30 %</translation>
    </message>
    <message>
        <source>Rotation:</source>
        <translation>Rotation:</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Pfeil</source>
        <translation>Arrow</translation>
    </message>
    <message>
        <source>Linie</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>Rechteck</source>
        <translation>Rectangle</translation>
    </message>
    <message>
        <source>Kreis</source>
        <translation>Circle</translation>
    </message>
    <message>
        <source>Maßpfeil</source>
        <translation>Dimension</translation>
    </message>
    <message>
        <source>Symbole</source>
        <translation>Symbols</translation>
    </message>
    <message>
        <source>Schritt-Nummerierung</source>
        <translation>Step numbers</translation>
    </message>
    <message>
        <source>Zuschneiden</source>
        <translation>Crop</translation>
    </message>
    <message>
        <source>Legende</source>
        <translation>Callout</translation>
    </message>
    <message>
        <source>Verpixeln</source>
        <translation>Pixelate</translation>
    </message>
    <message>
        <source>Werkzeug</source>
        <translation>Tool</translation>
    </message>
    <message>
        <source>Nächste:</source>
        <translation>Next:</translation>
    </message>
    <message>
        <source>Nächste Schrittnummer</source>
        <translation>Next step number</translation>
    </message>
    <message>
        <source>Auf 1 zurücksetzen</source>
        <translation>Reset to 1</translation>
    </message>
    <message>
        <source>✓ Zuschneiden anwenden</source>
        <translation>✓ Apply crop</translation>
    </message>
    <message>
        <source>Transparent</source>
        <translation>Transparent</translation>
    </message>
    <message>
        <source>Weiß</source>
        <translation>White</translation>
    </message>
    <message>
        <source>Weiß mit Rahmen</source>
        <translation>White with border</translation>
    </message>
    <message>
        <source>Halbtransparent (Dunkel)</source>
        <translation>Semi-transparent (dark)</translation>
    </message>
    <message>
        <source>Halbtransparent (Hell)</source>
        <translation>Semi-transparent (light)</translation>
    </message>
    <message>
        <source>Durchgezogen</source>
        <translation>Solid</translation>
    </message>
    <message>
        <source>Gestrichelt</source>
        <translation>Dashed</translation>
    </message>
    <message>
        <source>Gepunktet</source>
        <translation>Dotted</translation>
    </message>
    <message>
        <source>Strich-Punkt</source>
        <translation>Dash-dot</translation>
    </message>
    <message>
        <source>Farbe wählen</source>
        <translation>Choose colour</translation>
    </message>
    <message>
        <source>Fett</source>
        <translation>Bold</translation>
    </message>
    <message>
        <source>Unterstrichen</source>
        <translation>Underlined</translation>
    </message>
    <message>
        <source>Schatten</source>
        <translation>Shadow</translation>
    </message>
    <message>
        <source>Eigenschaften</source>
        <translation>Properties</translation>
    </message>
    <message>
        <source>🔍 Symbolbibliothek...</source>
        <translation>🔍 Symbol library...</translation>
    </message>
    <message>
        <source>%1 (Taste %2 auf der Zeichenfläche)</source>
        <translation>%1 (key %2 on the canvas)</translation>
    </message>
    <message>
        <source>Stift</source>
        <translation>Pen</translation>
    </message>
    <message>
        <source>Textmarker</source>
        <translation>Highlighter</translation>
    </message>
    <message>
        <source>Schwärzen</source>
        <translation>Redact</translation>
    </message>
    <message>
        <source>Auswählen</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>Wählt Objekte aus: Klick, Rahmen aufziehen, Umschalt+Klick fügt hinzu oder nimmt heraus, Strg+A wählt alle.</source>
        <translation>Selects objects: click, drag a frame, Shift+click adds or removes, Ctrl+A selects all.</translation>
    </message>
    <message>
        <source>Lupe</source>
        <translation>Magnifier</translation>
    </message>
    <message>
        <source>Hervorheben</source>
        <translation>Spotlight</translation>
    </message>
    <message>
        <source>Zeigt einen Bereich vergrößert: auf den Bereich drücken und die Lupe an ihren Platz ziehen.</source>
        <translation>Shows an area enlarged: press on the area and drag the magnifier to its place.</translation>
    </message>
    <message>
        <source>Lässt einen Bereich, wie er ist, und dunkelt den Rest des Bildes ab.</source>
        <translation>Keeps an area as it is and dims the rest of the picture.</translation>
    </message>
    <message>
        <source>Vergrößerung:</source>
        <translation>Magnification:</translation>
    </message>
    <message>
        <source>Lupenform:</source>
        <translation>Lens shape:</translation>
    </message>
    <message>
        <source>Verbindung:</source>
        <translation>Connection:</translation>
    </message>
    <message>
        <source>Form:</source>
        <translation>Shape:</translation>
    </message>
    <message>
        <source>Wirkung:</source>
        <translation>Effect:</translation>
    </message>
    <message>
        <source>Deckkraft:</source>
        <translation>Opacity:</translation>
    </message>
    <message>
        <source>Abdunkeln</source>
        <translation>Dim</translation>
    </message>
    <message>
        <source>Weichzeichnen</source>
        <translation>Blur</translation>
    </message>
    <message>
        <source>2-fach</source>
        <translation>2×</translation>
    </message>
    <message>
        <source>3-fach</source>
        <translation>3×</translation>
    </message>
    <message>
        <source>4-fach</source>
        <translation>4×</translation>
    </message>
    <message>
        <source>Abgerundetes Rechteck</source>
        <translation>Rounded rectangle</translation>
    </message>
    <message>
        <source>Mit Linie</source>
        <translation>With line</translation>
    </message>
    <message>
        <source>Ohne Linie</source>
        <translation>Without line</translation>
    </message>
    <message>
        <source>Ellipse</source>
        <translation>Ellipse</translation>
    </message>
    <message>
        <source>Verpixelt einen Bereich. Bei kleiner Schrift lässt sich das Verpixeln oft umkehren; für Geheimnisse ist „Schwärzen“ die sichere Wahl.</source>
        <translation>Pixelates an area. With small text pixelation can often be undone; for secrets “Redact” is the safe choice.</translation>
    </message>
    <message>
        <source>Markiert wie ein Leuchtstift; mit gedrückter Umschalttaste gerade.</source>
        <translation>Marks like a highlighter pen; straight while Shift is held.</translation>
    </message>
    <message>
        <source>Deckt einen Bereich vollständig ab und entfernt seine Pixel aus jeder Ausgabe: die sichere Wahl für Geheimnisse. „Verpixeln“ lässt sich bei kleiner Schrift oft umkehren.</source>
        <translation>Covers an area completely and removes its pixels from every output: the safe choice for secrets. “Pixelate” can often be undone with small text.</translation>
    </message>
    <message>
        <source>Farbe</source>
        <translation>Colour</translation>
    </message>
    <message>
        <source>Farbe %1</source>
        <translation>Colour %1</translation>
    </message>
    <message>
        <source>Bild einfügen</source>
        <translation>Insert picture</translation>
    </message>
    <message>
        <source>Setzt das zuletzt eingefügte Bild an die angeklickte Stelle. Ein Bild kommt mit Strg+V oder durch Hineinziehen in das Dokument.</source>
        <translation>Places the picture inserted last where you click. A picture comes into the document with Ctrl+V or by dragging it in.</translation>
    </message>
    <message>
        <source>Rahmen:</source>
        <translation>Border:</translation>
    </message>
    <message>
        <source>Ohne Rahmen</source>
        <translation>No border</translation>
    </message>
    <message>
        <source>Mit Rahmen</source>
        <translation>With border</translation>
    </message>
</context>
<context>
    <name>orvane::StartOffer</name>
    <message>
        <source>📂 Bild öffnen</source>
        <translation>📂 Open image</translation>
    </message>
    <message>
        <source>📷 Bildschirm aufnehmen</source>
        <translation>📷 Capture screen</translation>
    </message>
    <message>
        <source>Ganzer Bildschirm, Fenster oder Bereich (Strg+Umschalt+A)</source>
        <translation>Full screen, window or region (Ctrl+Shift+A)</translation>
    </message>
</context>
<context>
    <name>orvane::SymbolCatalog</name>
    <message>
        <source>Allgemein</source>
        <translation>General</translation>
    </message>
    <message>
        <source>Hinweise</source>
        <translation>Notices</translation>
    </message>
    <message>
        <source>Sicherheit</source>
        <translation>Safety</translation>
    </message>
    <message>
        <source>Pfeile</source>
        <translation>Arrows</translation>
    </message>
    <message>
        <source>Technik</source>
        <translation>Technology</translation>
    </message>
    <message>
        <source>Personen</source>
        <translation>People</translation>
    </message>
    <message>
        <source>Häkchen</source>
        <translation>Tick</translation>
    </message>
    <message>
        <source>Kreuz</source>
        <translation>Cross</translation>
    </message>
    <message>
        <source>Plus</source>
        <translation>Plus</translation>
    </message>
    <message>
        <source>Minus</source>
        <translation>Minus</translation>
    </message>
    <message>
        <source>Stern</source>
        <translation>Star</translation>
    </message>
    <message>
        <source>Herz</source>
        <translation>Heart</translation>
    </message>
    <message>
        <source>Standort</source>
        <translation>Location</translation>
    </message>
    <message>
        <source>Lupe</source>
        <translation>Magnifier</translation>
    </message>
    <message>
        <source>Ausrufezeichen</source>
        <translation>Exclamation mark</translation>
    </message>
    <message>
        <source>Fragezeichen</source>
        <translation>Question mark</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Warnung</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Verboten</source>
        <translation>Forbidden</translation>
    </message>
    <message>
        <source>Stopp</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Sprechblase</source>
        <translation>Speech bubble</translation>
    </message>
    <message>
        <source>Zielmarkierung</source>
        <translation>Target</translation>
    </message>
    <message>
        <source>Erste Hilfe</source>
        <translation>First aid</translation>
    </message>
    <message>
        <source>Sammelstelle</source>
        <translation>Assembly point</translation>
    </message>
    <message>
        <source>Baustelle</source>
        <translation>Construction site</translation>
    </message>
    <message>
        <source>Notausgang</source>
        <translation>Emergency exit</translation>
    </message>
    <message>
        <source>Feuerlöscher</source>
        <translation>Fire extinguisher</translation>
    </message>
    <message>
        <source>Hochspannung</source>
        <translation>High voltage</translation>
    </message>
    <message>
        <source>Pfeil nach rechts</source>
        <translation>Arrow right</translation>
    </message>
    <message>
        <source>Pfeil nach links</source>
        <translation>Arrow left</translation>
    </message>
    <message>
        <source>Pfeil nach oben</source>
        <translation>Arrow up</translation>
    </message>
    <message>
        <source>Pfeil nach unten</source>
        <translation>Arrow down</translation>
    </message>
    <message>
        <source>Pfeil schräg nach oben</source>
        <translation>Arrow up and right</translation>
    </message>
    <message>
        <source>Doppelpfeil</source>
        <translation>Double arrow</translation>
    </message>
    <message>
        <source>Zahnrad</source>
        <translation>Gear</translation>
    </message>
    <message>
        <source>Schraubenschlüssel</source>
        <translation>Spanner</translation>
    </message>
    <message>
        <source>Mauszeiger</source>
        <translation>Mouse pointer</translation>
    </message>
    <message>
        <source>Bildschirm</source>
        <translation>Monitor</translation>
    </message>
    <message>
        <source>Person</source>
        <translation>Person</translation>
    </message>
    <message>
        <source>Personengruppe</source>
        <translation>Group of people</translation>
    </message>
    <message>
        <source>Zufrieden</source>
        <translation>Happy</translation>
    </message>
    <message>
        <source>Unzufrieden</source>
        <translation>Unhappy</translation>
    </message>
    <message>
        <source>Daumen hoch</source>
        <translation>Thumbs up</translation>
    </message>
    <message>
        <source>Daumen runter</source>
        <translation>Thumbs down</translation>
    </message>
    <message>
        <source>Fahne</source>
        <translation>Flag</translation>
    </message>
    <message>
        <source>Uhr</source>
        <translation>Clock</translation>
    </message>
    <message>
        <source>Haus</source>
        <translation>House</translation>
    </message>
    <message>
        <source>Glocke</source>
        <translation>Bell</translation>
    </message>
    <message>
        <source>Notiz</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>Tipp</source>
        <translation>Tip</translation>
    </message>
    <message>
        <source>Sichtprüfung</source>
        <translation>Visual check</translation>
    </message>
    <message>
        <source>Leitkegel</source>
        <translation>Traffic cone</translation>
    </message>
    <message>
        <source>Schutzhelm</source>
        <translation>Safety helmet</translation>
    </message>
    <message>
        <source>Feuer</source>
        <translation>Fire</translation>
    </message>
    <message>
        <source>Schloss</source>
        <translation>Lock</translation>
    </message>
    <message>
        <source>Schutzschild</source>
        <translation>Shield</translation>
    </message>
    <message>
        <source>Drehen</source>
        <translation>Rotate</translation>
    </message>
    <message>
        <source>Wenden</source>
        <translation>U-turn</translation>
    </message>
    <message>
        <source>Weiter</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>Bogenpfeil</source>
        <translation>Curved arrow</translation>
    </message>
    <message>
        <source>Stecker</source>
        <translation>Plug</translation>
    </message>
    <message>
        <source>Batterie</source>
        <translation>Battery</translation>
    </message>
    <message>
        <source>Strom</source>
        <translation>Electricity</translation>
    </message>
    <message>
        <source>WLAN</source>
        <translation>Wi-Fi</translation>
    </message>
    <message>
        <source>Kamera</source>
        <translation>Camera</translation>
    </message>
    <message>
        <source>Smartphone</source>
        <translation>Smartphone</translation>
    </message>
    <message>
        <source>Cloud</source>
        <translation>Cloud</translation>
    </message>
    <message>
        <source>Temperatur</source>
        <translation>Temperature</translation>
    </message>
    <message>
        <source>Wassertropfen</source>
        <translation>Water drop</translation>
    </message>
    <message>
        <source>Person hinzufügen</source>
        <translation>Add person</translation>
    </message>
    <message>
        <source>Barrierefrei</source>
        <translation>Accessible</translation>
    </message>
    <message>
        <source>Neutral</source>
        <translation>Neutral</translation>
    </message>
    <message>
        <source>Ausweis</source>
        <translation>ID card</translation>
    </message>
</context>
<context>
    <name>orvane::SymbolCatalogDialog</name>
    <message>
        <source>Symbolbibliothek</source>
        <translation>Symbol library</translation>
    </message>
    <message>
        <source>Symbol suchen:</source>
        <translation>Search symbol:</translation>
    </message>
    <message>
        <source>Name oder ID eintippen...</source>
        <translation>Type a name or ID...</translation>
    </message>
    <message>
        <source>Kategorien:</source>
        <translation>Categories:</translation>
    </message>
    <message>
        <source>Symbole:</source>
        <translation>Symbols:</translation>
    </message>
    <message>
        <source>Symbole</source>
        <translation>Symbols</translation>
    </message>
    <message>
        <source>Auswählen</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Fehler beim Laden der Symbole im Dialog: %1</source>
        <translation>Error while loading the symbols in the dialog: %1</translation>
    </message>
    <message>
        <source>%1 (Position %2)</source>
        <translation>%1 (position %2)</translation>
    </message>
    <message>
        <source>Der Katalog ist kein JSON-Objekt</source>
        <translation>The catalogue is not a JSON object</translation>
    </message>
    <message>
        <source>&quot;%1&quot; ist keine Liste</source>
        <translation>&quot;%1&quot; is not a list</translation>
    </message>
    <message>
        <source>Eintrag %1 in &quot;%2&quot; hat kein &quot;id&quot; oder &quot;label&quot;</source>
        <translation>Entry %1 in &quot;%2&quot; has no &quot;id&quot; or &quot;label&quot;</translation>
    </message>
    <message>
        <source>Alle</source>
        <translation>All</translation>
    </message>
    <message>
        <source>Eintrag %1 in &quot;%2&quot; hat die unzulässige Kennung &quot;%3&quot; (nur Buchstaben, Ziffern, _ und -)</source>
        <translation>Entry %1 in &quot;%2&quot; has the invalid id &quot;%3&quot; (only letters, digits, _ and -)</translation>
    </message>
</context>
<context>
    <name>orvane::ToolbarWidget</name>
    <message>
        <source>📂 Bild öffnen</source>
        <translation>📂 Open image</translation>
    </message>
    <message>
        <source>💾 Speichern unter</source>
        <translation>💾 Save as</translation>
    </message>
    <message>
        <source>🖨️ PDF speichern</source>
        <translation>🖨️ Save PDF</translation>
    </message>
    <message>
        <source>📋 Bild kopieren</source>
        <translation>📋 Copy image</translation>
    </message>
    <message>
        <source>🔄 Bild drehen</source>
        <translation>🔄 Rotate image</translation>
    </message>
    <message>
        <source>↩️ Rückgängig</source>
        <translation>↩️ Undo</translation>
    </message>
    <message>
        <source>↪️ Wiederholen</source>
        <translation>↪️ Redo</translation>
    </message>
    <message>
        <source>🗑️ Löschen</source>
        <translation>🗑️ Delete</translation>
    </message>
    <message>
        <source>Weitere Befehle</source>
        <translation>More commands</translation>
    </message>
    <message>
        <source>Menü</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>Über Orvane</source>
        <translation>About Orvane</translation>
    </message>
    <message>
        <source>Auf Updates prüfen...</source>
        <translation>Check for updates...</translation>
    </message>
    <message>
        <source>Support: %1</source>
        <translation>Support: %1</translation>
    </message>
    <message>
        <source>Beim Start nach Updates suchen</source>
        <translation>Check for updates at start</translation>
    </message>
    <message>
        <source>Bild öffnen</source>
        <translation>Open image</translation>
    </message>
    <message>
        <source>Als JPEG oder PNG speichern</source>
        <translation>Save as JPEG or PNG</translation>
    </message>
    <message>
        <source>Als PDF speichern</source>
        <translation>Save as PDF</translation>
    </message>
    <message>
        <source>Bild in die Zwischenablage kopieren</source>
        <translation>Copy the image to the clipboard</translation>
    </message>
    <message>
        <source>Bild um 90° im Uhrzeigersinn drehen</source>
        <translation>Rotate the image 90° clockwise</translation>
    </message>
    <message>
        <source>Rückgängig</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>Wiederholen</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>Ausgewähltes Objekt löschen</source>
        <translation>Delete the selected object</translation>
    </message>
    <message>
        <source>📷 Aufnehmen</source>
        <translation>📷 Capture</translation>
    </message>
    <message>
        <source>Bildschirmfoto aufnehmen: ganzer Bildschirm, Fenster oder Bereich</source>
        <translation>Take a screenshot: full screen, window or region</translation>
    </message>
</context>
<context>
    <name>orvane::UpdateController</name>
    <message>
        <source>Ja</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Nein</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Die Datei wurde nicht gefunden.</source>
        <translation>The file was not found.</translation>
    </message>
    <message>
        <source>Das System konnte die Datei nicht öffnen.</source>
        <translation>The system could not open the file.</translation>
    </message>
    <message>
        <source>Update verfügbar</source>
        <translation>Update available</translation>
    </message>
    <message>
        <source>Eine neue Version von Orvane (v%1) ist verfügbar!

Möchtest du das Update jetzt automatisch herunterladen und installieren?</source>
        <translation>A new version of Orvane (v%1) is available!

Do you want to download and install the update now?</translation>
    </message>
    <message>
        <source>Auf Updates prüfen</source>
        <translation>Check for updates</translation>
    </message>
    <message>
        <source>Du verwendest bereits die aktuellste Version von Orvane (v%1).</source>
        <translation>You are already using the latest version of Orvane (v%1).</translation>
    </message>
    <message>
        <source>Verbindungsfehler</source>
        <translation>Connection error</translation>
    </message>
    <message>
        <source>Die Update-Prüfung konnte nicht durchgeführt werden.

Fehler: %1</source>
        <translation>The update check could not be carried out.

Error: %1</translation>
    </message>
    <message>
        <source>Lade Update herunter...</source>
        <translation>Downloading update...</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Orvane Update</source>
        <translation>Orvane update</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Download wurde abgebrochen.</source>
        <translation>The download was cancelled.</translation>
    </message>
    <message>
        <source>Die Datei &quot;%1&quot; entspricht nicht dem geprüften Update und wird nicht gestartet.</source>
        <translation>The file &quot;%1&quot; does not match the verified update and is not started.</translation>
    </message>
    <message>
        <source>Das Update wurde nicht gestartet. Die geprüfte Datei liegt weiterhin unter:
%1

Du kannst sie später selbst starten.</source>
        <translation>The update was not started. The verified file is still at:
%1

You can start it yourself later.</translation>
    </message>
    <message>
        <source>Fehler beim Starten des Setups</source>
        <translation>Error while starting the setup</translation>
    </message>
    <message>
        <source>Das Setup konnte nicht automatisch gestartet werden.

Bitte starte die Datei manuell unter:
%1

Fehler: %2</source>
        <translation>The setup could not be started automatically.

Please start the file yourself:
%1

Error: %2</translation>
    </message>
    <message>
        <source>Download-Fehler</source>
        <translation>Download error</translation>
    </message>
    <message>
        <source>Das Update konnte nicht heruntergeladen werden.

Fehler: %1</source>
        <translation>The update could not be downloaded.

Error: %1</translation>
    </message>
</context>
<context>
    <name>orvane::UpdateService</name>
    <message>
        <source>Der Server leitet die Anfrage immer weiter (zu viele Weiterleitungen).</source>
        <translation>The server keeps redirecting the request (too many redirects).</translation>
    </message>
    <message numerus="yes">
        <source>%n Sekunden</source>
        <translation>
            <numerusform>%n second</numerusform>
            <numerusform>%n seconds</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n Minuten</source>
        <translation>
            <numerusform>%n minute</numerusform>
            <numerusform>%n minutes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n Millisekunden</source>
        <translation>
            <numerusform>%n millisecond</numerusform>
            <numerusform>%n milliseconds</numerusform>
        </translation>
    </message>
    <message>
        <source>Der Server meldet HTTP-Fehler %1.</source>
        <translation>The server reports HTTP error %1.</translation>
    </message>
    <message>
        <source>Der Server meldet HTTP-Fehler %1 (%2).</source>
        <translation>The server reports HTTP error %1 (%2).</translation>
    </message>
    <message>
        <source>Die Adresse &quot;%1&quot; ist keine sichere HTTPS-Adresse.</source>
        <translation>The address &quot;%1&quot; is not a secure HTTPS address.</translation>
    </message>
    <message>
        <source>Der Server hat eine ungültige Dateigröße gemeldet (Content-Length: &quot;%1&quot;).</source>
        <translation>The server reported an invalid file size (Content-Length: &quot;%1&quot;).</translation>
    </message>
    <message>
        <source>Die Antwort des Servers ist zu groß (%1 Bytes, erlaubt sind höchstens %2 Bytes).</source>
        <translation>The server’s answer is too large (%1 bytes, at most %2 bytes are allowed).</translation>
    </message>
    <message>
        <source>Die Antwort des Servers ist zu groß (erlaubt sind höchstens %1 Bytes).</source>
        <translation>The server’s answer is too large (at most %1 bytes are allowed).</translation>
    </message>
    <message>
        <source>Der Server hat mehr Daten gesendet als angekündigt (%1 Bytes).</source>
        <translation>The server sent more data than announced (%1 bytes).</translation>
    </message>
    <message>
        <source>Zeitüberschreitung: Die Anfrage hat länger als %1 gedauert.</source>
        <translation>Timeout: the request took longer than %1.</translation>
    </message>
    <message>
        <source>Zeitüberschreitung: Der Server hat nicht innerhalb von %1 geantwortet.</source>
        <translation>Timeout: the server did not answer within %1.</translation>
    </message>
    <message>
        <source>Der Server hat auf eine unsichere Adresse weitergeleitet (%1).</source>
        <translation>The server redirected to an insecure address (%1).</translation>
    </message>
    <message>
        <source>Die sichere Verbindung zum Server ist fehlgeschlagen: %1</source>
        <translation>The secure connection to the server failed: %1</translation>
    </message>
    <message>
        <source>Netzwerkfehler: %1</source>
        <translation>Network error: %1</translation>
    </message>
    <message>
        <source>Unerwartete Antwort des Servers (HTTP-Status %1).</source>
        <translation>Unexpected answer from the server (HTTP status %1).</translation>
    </message>
    <message>
        <source>Die Übertragung war unvollständig (%1 von %2 Bytes).</source>
        <translation>The transfer was incomplete (%1 of %2 bytes).</translation>
    </message>
    <message>
        <source>Die Antwort des Servers ist kein gültiger UTF-8-Text.</source>
        <translation>The server’s answer is not valid UTF-8 text.</translation>
    </message>
    <message>
        <source>Ungültige Antwort vom Server.</source>
        <translation>Invalid answer from the server.</translation>
    </message>
    <message>
        <source>Die Datei &quot;%1&quot; konnte nicht angelegt werden: %2</source>
        <translation>The file &quot;%1&quot; could not be created: %2</translation>
    </message>
    <message>
        <source>Die Datei &quot;%1&quot; konnte nicht geschrieben werden: %2</source>
        <translation>The file &quot;%1&quot; could not be written: %2</translation>
    </message>
    <message>
        <source>Die Prüfsumme des Updates konnte nicht geladen werden. %1</source>
        <translation>The update’s checksum could not be loaded. %1</translation>
    </message>
    <message>
        <source>Die vom Server veröffentlichte Prüfsumme des Updates ist ungültig.</source>
        <translation>The update checksum published by the server is invalid.</translation>
    </message>
    <message>
        <source>Die heruntergeladene Datei stimmt nicht mit der veröffentlichten Prüfsumme überein. Sie wurde verworfen.</source>
        <translation>The downloaded file does not match the published checksum. It was discarded.</translation>
    </message>
    <message>
        <source>Die Datei &quot;%1&quot; konnte nicht gespeichert werden: %2</source>
        <translation>The file &quot;%1&quot; could not be saved: %2</translation>
    </message>
    <message>
        <source>Die Übertragung ist zu langsam: In %1 kamen nur %2 KiB an, im Mittel %3 KiB/s; nötig sind mindestens %4 KiB/s.</source>
        <translation>The transfer is too slow: in %1 only %2 KiB arrived, %3 KiB/s on average; at least %4 KiB/s are needed.</translation>
    </message>
</context>
<context>
    <name>orvane::FrameDialog</name>
    <message>
        <source>Rahmen</source>
        <translation>Frame</translation>
    </message>
    <message>
        <source>Keiner</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Hell</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>Dunkel</source>
        <translation>Dark</translation>
    </message>
    <message>
        <source>Verlauf</source>
        <translation>Gradient</translation>
    </message>
    <message>
        <source>Zuletzt verwendet</source>
        <translation>Last used</translation>
    </message>
    <message>
        <source>Vorlage</source>
        <translation>Preset</translation>
    </message>
    <message>
        <source>Rahmen anzeigen</source>
        <translation>Show frame</translation>
    </message>
    <message>
        <source> px</source>
        <translation> px</translation>
    </message>
    <message>
        <source>Abstand</source>
        <translation>Padding</translation>
    </message>
    <message>
        <source>Farbe</source>
        <translation>Colour</translation>
    </message>
    <message>
        <source>Transparent</source>
        <translation>Transparent</translation>
    </message>
    <message>
        <source>Hintergrund</source>
        <translation>Background</translation>
    </message>
    <message>
        <source>Zweite Farbe</source>
        <translation>Second colour</translation>
    </message>
    <message>
        <source> °</source>
        <translation> °</translation>
    </message>
    <message>
        <source>Winkel</source>
        <translation>Angle</translation>
    </message>
    <message>
        <source>Eckenradius</source>
        <translation>Corner radius</translation>
    </message>
    <message>
        <source>Schatten: Unschärfe</source>
        <translation>Shadow: blur</translation>
    </message>
    <message>
        <source>Schatten: Versatz X</source>
        <translation>Shadow: offset X</translation>
    </message>
    <message>
        <source>Schatten: Versatz Y</source>
        <translation>Shadow: offset Y</translation>
    </message>
    <message>
        <source> %</source>
        <translation> %</translation>
    </message>
    <message>
        <source>Schatten: Deckkraft</source>
        <translation>Shadow: opacity</translation>
    </message>
    <message>
        <source>Schattenfarbe</source>
        <translation>Shadow colour</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Farbe wählen</source>
        <translation>Choose colour</translation>
    </message>
    <message>
        <source>Rahmen …</source>
        <translation>Frame …</translation>
    </message>
</context>
<context>
    <name>orvane::FrameStyle</name>
    <message>
        <source>Der Rahmen hat einen ungültigen Wert für „%1“.</source>
        <translation>The frame has an invalid value for “%1”.</translation>
    </message>
</context>
<context>
    <name>orvane::ResizeDialog</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Bildgröße ändern</source>
        <translation>Image size</translation>
    </message>
    <message>
        <source> %</source>
        <translation> %</translation>
    </message>
    <message>
        <source>Prozent</source>
        <translation>Percent</translation>
    </message>
    <message>
        <source> px</source>
        <translation> px</translation>
    </message>
    <message>
        <source>Breite</source>
        <translation>Width</translation>
    </message>
    <message>
        <source>Höhe</source>
        <translation>Height</translation>
    </message>
    <message>
        <source>Seitenverhältnis beibehalten</source>
        <translation>Keep aspect ratio</translation>
    </message>
    <message>
        <source>Bildgröße ändern …</source>
        <translation>Image size …</translation>
    </message>
    <message>
        <source>Arbeitsfläche erweitern …</source>
        <translation>Extend canvas …</translation>
    </message>
</context>
<context>
    <name>orvane::ExtendDialog</name>
    <message>
        <source>Arbeitsfläche erweitern</source>
        <translation>Extend canvas</translation>
    </message>
    <message>
        <source> px</source>
        <translation> px</translation>
    </message>
    <message>
        <source>Links</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>Oben</source>
        <translation>Top</translation>
    </message>
    <message>
        <source>Rechts</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>Unten</source>
        <translation>Bottom</translation>
    </message>
    <message>
        <source>Farbe</source>
        <translation>Colour</translation>
    </message>
    <message>
        <source>Farbe wählen</source>
        <translation>Choose colour</translation>
    </message>
</context>
<context>
    <name>orvane::ProjectState</name>
    <message>
        <source>Für die neue Bildgröße ist nicht genügend Arbeitsspeicher vorhanden.</source>
        <translation>There is not enough memory for the new image size.</translation>
    </message>
</context>
<context>
    <name>orvane::SecretCategory</name>
    <message>
        <source>E-Mail</source>
        <translation>E-mail</translation>
    </message>
    <message>
        <source>Telefon</source>
        <translation>Phone</translation>
    </message>
    <message>
        <source>IBAN</source>
        <translation>IBAN</translation>
    </message>
    <message>
        <source>Kartennummer</source>
        <translation>Card number</translation>
    </message>
    <message>
        <source>IP-Adresse</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>Schlüssel/Token</source>
        <translation>Key/token</translation>
    </message>
    <message>
        <source>Link mit Token</source>
        <translation>Link with token</translation>
    </message>
</context>
<context>
    <name>orvane::TextReader</name>
    <message>
        <source>Die Texterkennung ist nicht verfügbar: Die Sprachdaten der Texterkennung (Tesseract, Englisch und Deutsch) fehlen. Installieren Sie die Pakete „tesseract-ocr-eng“ und „tesseract-ocr-deu“.</source>
        <translation>Text recognition is not available: its language data (Tesseract, English and German) are missing. Install the packages “tesseract-ocr-eng” and “tesseract-ocr-deu”.</translation>
    </message>
</context>
<context>
    <name>orvane::SecretsPanel</name>
    <message>
        <source>Geheimnisse</source>
        <translation>Secrets</translation>
    </message>
    <message>
        <source>Geheimnisse finden</source>
        <translation>Find secrets</translation>
    </message>
    <message>
        <source>Sucht E-Mail-Adressen, Telefonnummern, IBANs, Kartennummern, IP-Adressen und Schlüssel im Bild und schlägt Schwärzungen vor (Strg+Umschalt+G)</source>
        <translation>Looks for e-mail addresses, phone numbers, IBANs, card numbers, IP addresses and keys in the picture and proposes redactions (Ctrl+Shift+G)</translation>
    </message>
    <message>
        <source>Text kopieren</source>
        <translation>Copy text</translation>
    </message>
    <message>
        <source>Kopiert den Text im ausgewählten Rechteck oder im Zuschneide-Rahmen in die Zwischenablage (Strg+Umschalt+C)</source>
        <translation>Copies the text inside the selected rectangle or the crop frame to the clipboard (Ctrl+Shift+C)</translation>
    </message>
    <message>
        <source>Vorschläge</source>
        <translation>Proposals</translation>
    </message>
    <message>
        <source>Schwärzen</source>
        <translation>Redact</translation>
    </message>
    <message>
        <source>Verwerfen</source>
        <translation>Discard</translation>
    </message>
    <message>
        <source>Alle schwärzen</source>
        <translation>Redact all</translation>
    </message>
    <message>
        <source>%1 bei %2, %3</source>
        <translation>%1 at %2, %3</translation>
    </message>
</context>
<context>
    <name>orvane::SecretsController</name>
    <message>
        <source>Geheimnisse finden</source>
        <translation>Find secrets</translation>
    </message>
    <message>
        <source>Text kopieren</source>
        <translation>Copy text</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Texterkennung</source>
        <translation>Text recognition</translation>
    </message>
    <message>
        <source>Abgebrochen.</source>
        <translation>Cancelled.</translation>
    </message>
    <message>
        <source>Es ist kein Bild geöffnet.</source>
        <translation>No picture is open.</translation>
    </message>
    <message>
        <source>Geheimnisse werden gesucht …</source>
        <translation>Looking for secrets …</translation>
    </message>
    <message>
        <source>Das Bild hat sich geändert; bitte erneut suchen.</source>
        <translation>The picture has changed; please search again.</translation>
    </message>
    <message>
        <source>Keine Geheimnisse gefunden.</source>
        <translation>No secrets found.</translation>
    </message>
    <message>
        <source>1 Vorschlag: ein Klick auf den Rahmen schwärzt ihn.</source>
        <translation>1 proposal: a click on its frame redacts it.</translation>
    </message>
    <message>
        <source>%1 Vorschläge: ein Klick auf einen Rahmen schwärzt ihn.</source>
        <translation>%1 proposals: a click on a frame redacts it.</translation>
    </message>
    <message>
        <source>Wählen Sie zuerst ein Rechteck aus oder ziehen Sie mit dem Zuschneiden-Werkzeug einen Rahmen um den Text.</source>
        <translation>First select a rectangle, or draw a frame around the text with the crop tool.</translation>
    </message>
    <message>
        <source>Text wird gelesen …</source>
        <translation>Reading text …</translation>
    </message>
    <message>
        <source>Im Bereich wurde kein Text erkannt.</source>
        <translation>No text was recognised in the area.</translation>
    </message>
    <message>
        <source>Text in die Zwischenablage kopiert.</source>
        <translation>Text copied to the clipboard.</translation>
    </message>
</context>
</TS>
