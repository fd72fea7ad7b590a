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
</context>
<context>
    <name>orvane::MainWindow</name>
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
        <source>Das Dokument konnte nicht wiederhergestellt werden.

Details: %1</source>
        <translation>The document could not be restored.

Details: %1</translation>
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
        <source>oder oben auf &apos;Bild öffnen&apos; klicken</source>
        <translation>or click &apos;Open image&apos; above</translation>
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
</TS>
