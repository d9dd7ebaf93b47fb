/* The demo project: a small site about KestLoomz itself, with three pages,
   a NEWS collection (with feeds), a GUIDE collection, a FILES collection,
   templates (one of them a link template), rich-text items, snippets,
   references between items, time stamps, an image and a download.
   Images and downloads lie in www/DemoSite/images and .../download; the
   download path below is relative to the programs' working folder (bin/). */

INSERT INTO CMS_PROJECT (PROJECT_ID, PROJECT_NAME, REMOTE_ROOT)
  VALUES (1, 'DemoSite', 'http://www.example.com/demo/');
INSERT INTO CMS_PAGE (PAGE_ID, FK_PROJECT_ID, PAGE_NAME, PAGE_TITLE, PAGE_BODY, PAGE_KEYWORDS, PAGE_ABSTRACT, PAGE_HEADTAGS)
  VALUES (1, 1, 'index.html', 'KestLoomz demo: news', '%HEADER%
%MENU%
<h1>News</h1>
%NEWS_LIST%
<p class="feeds">Follow the news: <a href="NEWS-atom.xml">Atom feed</a> | <a href="NEWS.rdf.xml">RDF feed</a></p>
%FOOTER%
', 'KestLoomz, static site, news', 'News about KestLoomz, the database-driven static site system.', '<link rel="stylesheet" type="text/css" href="site.css" />');
INSERT INTO CMS_PAGE (PAGE_ID, FK_PROJECT_ID, PAGE_NAME, PAGE_TITLE, PAGE_BODY, PAGE_KEYWORDS, PAGE_ABSTRACT, PAGE_HEADTAGS)
  VALUES (2, 1, 'guide.html', 'KestLoomz demo: guide', '%HEADER%
%MENU%
<h1>Guide</h1>
%GUIDE_INDEX%
%GUIDE_CHAPTERS%
<h2>Downloads</h2>
%FILES_TABLE%
%FOOTER%
', 'KestLoomz, guide, templates, placeholders', 'How to build a site with KestLoomz.', '<link rel="stylesheet" type="text/css" href="site.css" />');
INSERT INTO CMS_PAGE (PAGE_ID, FK_PROJECT_ID, PAGE_NAME, PAGE_TITLE, PAGE_BODY, PAGE_KEYWORDS, PAGE_ABSTRACT, PAGE_HEADTAGS)
  VALUES (3, 1, 'about.html', 'KestLoomz demo: about', '%HEADER%
%MENU%
<h1>About this site</h1>
<p>Every page of this site is a row in a Firebird database: the page body you are
reading, the news, the guide chapters and the snippets that make the banner, the
menu and the footer. The builder turns them into plain files; the editor uploads
the files that changed.</p>
<p>Na&#239;ve questions welcome: <a href="mailto:team@example.com">team@example.com</a>.</p>
<h2>Latest news</h2>
%NEWS_HEADLINES%
%FOOTER%
', 'KestLoomz, about', 'What this demo site is made of.', '<link rel="stylesheet" type="text/css" href="site.css" />');
UPDATE CMS_PROJECT SET FK_PAGE_ID = 1 WHERE PROJECT_ID = 1;
INSERT INTO CMS_COLLECTION (COLLECTION_ID, FK_PROJECT_ID, COLLECTION_CODE, COLLECTION_NAME, COLLECTION_ABSTRACT, COLLECTION_TEXT, COLLECTION_SORTBY, COLLECTION_SORTDESC, FK_PAGE_ID)
  VALUES (1, 1, 'NEWS', 'News', 'What is new, newest first', '', 2, 1, 1);
INSERT INTO CMS_COLLECTION (COLLECTION_ID, FK_PROJECT_ID, COLLECTION_CODE, COLLECTION_NAME, COLLECTION_ABSTRACT, COLLECTION_TEXT, COLLECTION_SORTBY, COLLECTION_SORTDESC, FK_PAGE_ID)
  VALUES (2, 1, 'GUIDE', 'Guide', 'Chapters of the user guide', '', 0, 0, 2);
INSERT INTO CMS_COLLECTION (COLLECTION_ID, FK_PROJECT_ID, COLLECTION_CODE, COLLECTION_NAME, COLLECTION_ABSTRACT, COLLECTION_TEXT, COLLECTION_SORTBY, COLLECTION_SORTDESC, FK_PAGE_ID)
  VALUES (3, 1, 'FILES', 'Downloads', 'Files to take away', '', 1, 0, 2);
INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME, DATA_VERSION, DATA_DATETIME, DATA_URL, DATA_FILE, DATA_ABSTRACT, DATA_TEXT)
  VALUES (1, 1, 'KestLoomz 1.0 released', '', '2026-11-30 10:00:00', '', '', 'The first release: editor, builder, converter and FTP upload.', '{\rtf1\ansi\ansicpg1252\deff0\deflang1033{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\fnil\fcharset2 Symbol;}}
{\colortbl ;\red0\green0\blue255;\red192\green0\blue0;}
{\*\generator Msftedit 5.41.21.2510;}\viewkind4\uc1\pard\f0\fs20 KestLoomz 1.0 is out. It builds \b static web sites\b0  from a \i Firebird\i0  database and publishes them by FTP.\par
\par
What you get:\par
\pard{\pntext\f1\''b7\tab}{\*\pn\pnlvlblt\pnf1\pnindent0{\pntxtb\''b7}}\fi-720\li720 an editor for pages, templates, collections and snippets\par
{\pntext\f1\''b7\tab}a builder with its own \b RTF-to-XHTML\b0  converter\par
{\pntext\f1\''b7\tab}Atom and RDF news feeds\par
\pard\par
New here? Read \cf1\ul Getting started\cf0\ulnone  first. The licence costs nothing, not even 1 \''80; thanks to the caf\''e9 crew in Z\''fcrich for testing.\par
}
');
INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME, DATA_VERSION, DATA_DATETIME, DATA_URL, DATA_FILE, DATA_ABSTRACT, DATA_TEXT)
  VALUES (2, 1, 'Atom and RDF feeds', '', '2026-11-12 16:45:00', '', '', 'Every site with a NEWS collection gets two feeds.', '{\rtf1\ansi\ansicpg1252\deff0\deflang1033{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\fnil\fcharset2 Symbol;}}
{\colortbl ;\red0\green0\blue255;\red192\green0\blue0;}
{\*\generator Msftedit 5.41.21.2510;}\viewkind4\uc1\pard\f0\fs20 A collection with the code \b NEWS\b0  gets an \i Atom\i0  feed and an \i RDF\i0  feed on every build. The feeds link to the items on the home page, so readers land right here.\par
\par
\cf2 Tip:\cf0  the feeds are plain files; upload them with the pages. The site is stored in a \cf1\ul Firebird database\cf0\ulnone .\par
}
');
INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME, DATA_VERSION, DATA_DATETIME, DATA_URL, DATA_FILE, DATA_ABSTRACT, DATA_TEXT)
  VALUES (3, 1, 'Welcome to the demo', '', '2026-10-01 08:15:00', '', '', 'A plain-text item: no rich text, just words.', 'Welcome to the KestLoomz demo site. This item is plain text, not rich text: the builder only encodes its special characters, like the é in café.');
INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME, DATA_VERSION, DATA_DATETIME, DATA_URL, DATA_FILE, DATA_ABSTRACT, DATA_TEXT)
  VALUES (4, 1, 'Getting started', '', NULL, '', '', 'From an empty database to a published site in three steps.', '{\rtf1\ansi\ansicpg1252\deff0\deflang1033{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\fnil\fcharset2 Symbol;}}
{\colortbl ;\red0\green0\blue255;\red192\green0\blue0;}
{\*\generator Msftedit 5.41.21.2510;}\viewkind4\uc1\pard\f0\fs20 Three steps from an empty database to a published site:\par
\pard{\pntext\f0 1.\tab}{\*\pn\pnlvlbody\pnf0\pnindent0\pnstart1\pndec{\pntxta.}}\fi-360\li360 Create a project in the editor and give it a \b name\b0  and a \b URL\b0 .\par
{\pntext\f0 2.\tab}Write pages with placeholders for collections and snippets; see \cf1\ul Templates and placeholders\cf0\ulnone .\par
{\pntext\f0 3.\tab}Press \i F9\i0  to build and preview, then upload with \i F5\i0  and \i F6\i0 .\par
\pard\par
}
');
INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME, DATA_VERSION, DATA_DATETIME, DATA_URL, DATA_FILE, DATA_ABSTRACT, DATA_TEXT)
  VALUES (5, 1, 'Templates and placeholders', '', NULL, '', '', 'How a page shows a collection, and what a template can say about each item.', '{\rtf1\ansi\ansicpg1252\deff0\deflang1033{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\fnil\fcharset2 Symbol;}}
{\colortbl ;\red0\green0\blue255;\red192\green0\blue0;}
{\*\generator Msftedit 5.41.21.2510;}\viewkind4\uc1\pard\f0\fs20 A page shows a collection through a \b template\b0 : the page body names the collection code and the template name between percent signs, and the template''s body is written once per item.\par
\par
Templates know the item''s \i name\i0 , \i date\i0 , \i text\i0 , \i abstract\i0 , \i address\i0  and \i download file\i0 . A \i link template\i0  renders the references of one item to items of another collection.\par
\par
This chapter was built on %TIMESTAMP%.\par
}
');
INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME, DATA_VERSION, DATA_DATETIME, DATA_URL, DATA_FILE, DATA_ABSTRACT, DATA_TEXT)
  VALUES (6, 1, 'Firebird database', '', NULL, 'https://firebirdsql.org/', '', 'The database engine underneath: embedded, no server needed.', '{\rtf1\ansi\ansicpg1252\deff0\deflang1033{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\fnil\fcharset2 Symbol;}}
{\colortbl ;\red0\green0\blue255;\red192\green0\blue0;}
{\*\generator Msftedit 5.41.21.2510;}\viewkind4\uc1\pard\f0\fs20 KestLoomz keeps every project in one \i Firebird\i0  database file. The embedded engine needs \b no server\b0 : the editor and the builder open the file themselves, one at a time.\par
\par
More about the engine on {\field{\*\fldinst{HYPERLINK "https://firebirdsql.org/en/features/"}}{\fldrslt{\ul\cf1 the Firebird project''s site}}}\cf0\ulnone .\par
}
');
INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME, DATA_VERSION, DATA_DATETIME, DATA_URL, DATA_FILE, DATA_ABSTRACT, DATA_TEXT)
  VALUES (7, 1, 'Quick-start sheet', '1.0', '2026-11-30 09:00:00', '', '../www/DemoSite/download/kestloomz-quickstart.txt', 'Keys, placeholders and folders on one page.', '');
INSERT INTO CMS_TEMPLATE (TEMPLATE_ID, FK_PROJECT_ID, TEMPLATE_NAME, TEMPLATE_HEADER, TEMPLATE_BODY, TEMPLATE_FOOTER)
  VALUES (1, 1, 'LIST', '<div class="news">', '%ANCHOR%<div class="item">
<h2>%NAME%</h2>
<p class="date">%DATE% %TIME%</p>
%TEXT%
%GUIDE_LINKS%
</div>', '</div>');
INSERT INTO CMS_TEMPLATE (TEMPLATE_ID, FK_PROJECT_ID, TEMPLATE_NAME, TEMPLATE_HEADER, TEMPLATE_BODY, TEMPLATE_FOOTER)
  VALUES (2, 1, 'HEADLINES', '<ul class="headlines">', '<li><a href="%HOME%">%NAME%</a> <span class="date">%DATE%</span></li>', '</ul>');
INSERT INTO CMS_TEMPLATE (TEMPLATE_ID, FK_PROJECT_ID, TEMPLATE_NAME, TEMPLATE_HEADER, TEMPLATE_BODY, TEMPLATE_FOOTER)
  VALUES (3, 1, 'ATOM', '<p>%logo.gif%</p>', '<h2>%NAME%</h2>
%TEXT%', '');
INSERT INTO CMS_TEMPLATE (TEMPLATE_ID, FK_PROJECT_ID, TEMPLATE_NAME, TEMPLATE_HEADER, TEMPLATE_BODY, TEMPLATE_FOOTER)
  VALUES (4, 1, '%GUIDE_LINKS%', '<p class="see-also">See also: ', '<a href="%HOME%">%LINKTITLE%</a> ', '</p>');
INSERT INTO CMS_TEMPLATE (TEMPLATE_ID, FK_PROJECT_ID, TEMPLATE_NAME, TEMPLATE_HEADER, TEMPLATE_BODY, TEMPLATE_FOOTER)
  VALUES (5, 1, 'CHAPTERS', '<div class="guide">', '%ANCHOR%<h2>%NAME%</h2>
<p class="abstract">%ABSTRACT%</p>
%TEXT%
<p>%LINK%</p>', '</div>');
INSERT INTO CMS_TEMPLATE (TEMPLATE_ID, FK_PROJECT_ID, TEMPLATE_NAME, TEMPLATE_HEADER, TEMPLATE_BODY, TEMPLATE_FOOTER)
  VALUES (6, 1, 'INDEX', '<ol class="toc">', '<li><a href="%HOME%">%NAME%</a></li>', '</ol>');
INSERT INTO CMS_TEMPLATE (TEMPLATE_ID, FK_PROJECT_ID, TEMPLATE_NAME, TEMPLATE_HEADER, TEMPLATE_BODY, TEMPLATE_FOOTER)
  VALUES (7, 1, 'TABLE', '<table class="files">
<tr><th>File</th><th>Size</th><th>Date</th></tr>', '<tr><td><a href="%FILE_URL%">%NAME%</a> (%FILE_NAME%)<br />%ABSTRACT%</td><td>%FILE_SIZE% KB</td><td>%FILE_DATE%</td></tr>', '</table>');
INSERT INTO CMS_SNIPPET (SNIPPET_ID, FK_PROJECT_ID, SNIPPET_NAME, SNIPPET_TEXT)
  VALUES (1, 1, 'HEADER', '<div class="banner">%logo.gif% <span class="tagline">Static sites from a database</span></div>');
INSERT INTO CMS_SNIPPET (SNIPPET_ID, FK_PROJECT_ID, SNIPPET_NAME, SNIPPET_TEXT)
  VALUES (2, 1, 'MENU', '<ul class="menu"><li><a href="index.html">News</a></li><li><a href="guide.html">Guide</a></li><li><a href="about.html">About</a></li></ul>');
INSERT INTO CMS_SNIPPET (SNIPPET_ID, FK_PROJECT_ID, SNIPPET_NAME, SNIPPET_TEXT)
  VALUES (3, 1, 'FOOTER', '<div class="footer"><p>Built with KestLoomz on %TIMESTAMP%. %CONTACT%</p></div>');
INSERT INTO CMS_SNIPPET (SNIPPET_ID, FK_PROJECT_ID, SNIPPET_NAME, SNIPPET_TEXT)
  VALUES (4, 1, 'CONTACT', '<a href="mailto:team@example.com">Write to us</a>.');
INSERT INTO CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID, DATA_SEQUENCE)
  VALUES (1, 1, 0);
INSERT INTO CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID, DATA_SEQUENCE)
  VALUES (1, 2, 0);
INSERT INTO CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID, DATA_SEQUENCE)
  VALUES (1, 3, 0);
INSERT INTO CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID, DATA_SEQUENCE)
  VALUES (2, 4, 1);
INSERT INTO CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID, DATA_SEQUENCE)
  VALUES (2, 5, 2);
INSERT INTO CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID, DATA_SEQUENCE)
  VALUES (2, 6, 3);
INSERT INTO CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID, DATA_SEQUENCE)
  VALUES (3, 7, 0);
INSERT INTO CMS_COLLECTION_TEMPLATE (FK_COLLECTION_ID, FK_TEMPLATE_ID)
  VALUES (1, 1);
INSERT INTO CMS_COLLECTION_TEMPLATE (FK_COLLECTION_ID, FK_TEMPLATE_ID)
  VALUES (1, 2);
INSERT INTO CMS_COLLECTION_TEMPLATE (FK_COLLECTION_ID, FK_TEMPLATE_ID)
  VALUES (1, 3);
INSERT INTO CMS_COLLECTION_TEMPLATE (FK_COLLECTION_ID, FK_TEMPLATE_ID)
  VALUES (2, 5);
INSERT INTO CMS_COLLECTION_TEMPLATE (FK_COLLECTION_ID, FK_TEMPLATE_ID)
  VALUES (2, 6);
INSERT INTO CMS_COLLECTION_TEMPLATE (FK_COLLECTION_ID, FK_TEMPLATE_ID)
  VALUES (3, 7);
INSERT INTO CMS_DATA_DATA (FK_COLLECTION_ID_MASTER, FK_DATA_ID_MASTER, FK_COLLECTION_ID_DETAIL, FK_DATA_ID_DETAIL, DATA_ENABLED, DATA_SEQUENCE, DATA_LINKINFO)
  VALUES (1, 1, 2, 4, NULL, 1, 'Getting started');
INSERT INTO CMS_DATA_DATA (FK_COLLECTION_ID_MASTER, FK_DATA_ID_MASTER, FK_COLLECTION_ID_DETAIL, FK_DATA_ID_DETAIL, DATA_ENABLED, DATA_SEQUENCE, DATA_LINKINFO)
  VALUES (1, 1, 2, 5, NULL, 2, 'How templates work');
INSERT INTO CMS_DATA_DATA (FK_COLLECTION_ID_MASTER, FK_DATA_ID_MASTER, FK_COLLECTION_ID_DETAIL, FK_DATA_ID_DETAIL, DATA_ENABLED, DATA_SEQUENCE, DATA_LINKINFO)
  VALUES (1, 2, 2, 6, NULL, 1, 'The database');
COMMIT;
/* New rows made in the editor continue after the demo's ids. */
SET GENERATOR CMS_PROJECT_ID TO 1;
SET GENERATOR CMS_PAGE_ID TO 3;
SET GENERATOR CMS_COLLECTION_ID TO 3;
SET GENERATOR CMS_DATA_ID TO 7;
SET GENERATOR CMS_TEMPLATE_ID TO 7;
SET GENERATOR CMS_SNIPPET_ID TO 4;
