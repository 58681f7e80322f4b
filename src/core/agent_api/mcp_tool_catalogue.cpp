#include "core/agent_api/mcp_tool_catalogue.h"

namespace tessik::detail_mcp_tool_catalogue {

// The literal definitions, as clients read them. The two style objects are
// shared, so they stand here once under a marker and are put in on reading.
const char* const kLiterals = R"json([
 {
  "name": "list_notes",
  "description": "List all notes in the vault",
  "inputSchema": {
   "type": "object",
   "properties": {}
  }
 },
 {
  "name": "get_note",
  "description": "Get a note by ID, including full content blocks",
  "inputSchema": {
   "type": "object",
   "properties": {
    "id": {
     "type": "string",
     "description": "Note ID"
    }
   },
   "required": [
    "id"
   ]
  }
 },
 {
  "name": "create_note",
  "description": "Create a new note from rich Markdown content",
  "inputSchema": {
   "type": "object",
   "properties": {
    "title": {
     "type": "string"
    },
    "content": {
     "type": "string",
     "description": "Markdown content. Prefer rich structure over plain text — supports headings, bullet/numbered lists, tables, fenced code, math ($inline$ or $$block$$), blockquotes, task lists, mermaid diagrams, and collapsible <details> sections. Inline styling markers: {qv-tc:#HEX}text{/qv-tc} (text color), {qv-bg:#HEX}text{/qv-bg} (highlight), {qv-fs:1.2|large}text{/qv-fs} (font size)."
    },
    "tags": {
     "type": "array",
     "description": "Tag names (auto-created if not exist)",
     "items": {
      "type": "string"
     }
    },
    "kind": {
     "type": "string",
     "enum": [
      "note",
      "task",
      "project",
      "meeting",
      "reference",
      "journal"
     ]
    },
    "pinned": {
     "type": "boolean"
    },
    "headerPreset": {
     "type": "string",
     "description": "Header style preset id (e.g. minimal, classic, magazine, newspaper, academic)."
    },
    "subtitle": {
     "type": "string"
    },
    "dropCap": {
     "type": "boolean"
    },
    "coverImageId": {
     "type": "string",
     "description": "Resource id of the cover image."
    },
    "dueDate": {
     "type": "string",
     "description": "ISO 8601 datetime"
    },
    "taskStatus": {
     "type": "string",
     "enum": [
      "pending",
      "in_progress",
      "completed"
     ]
    },
    "taskPriority": {
     "type": "string",
     "enum": [
      "low",
      "medium",
      "high",
      "urgent"
     ]
    },
    "paperStyle": {
     "type": "string",
     "description": "Paper background style id (style_override). Shorthand for style.paper_style."
    },
    "style": "__NOTE_STYLE__"
   },
   "required": [
    "title"
   ]
  }
 },
 {
  "name": "update_note",
  "description": "Update a note (content replace, append, prepend, or meta)",
  "inputSchema": {
   "type": "object",
   "properties": {
    "id": {
     "type": "string",
     "description": "Note ID"
    },
    "content": {
     "type": "string",
     "description": "Full content replace (rich Markdown — headings, lists, tables, code, math $..$/$$..$$, blockquotes, task lists, mermaid, collapsible <details>). Inline styling markers: {qv-tc:#HEX}text{/qv-tc} (text color), {qv-bg:#HEX}text{/qv-bg} (highlight), {qv-fs:1.2|large}text{/qv-fs} (font size). content/append/prepend are mutually exclusive."
    },
    "append": {
     "type": "string",
     "description": "Rich Markdown to append (same blocks as content)."
    },
    "prepend": {
     "type": "string",
     "description": "Rich Markdown to prepend (same blocks as content)."
    },
    "title": {
     "type": "string"
    },
    "tags": {
     "type": "array",
     "description": "Replace the full tag set (mutually exclusive with addTags/removeTags).",
     "items": {
      "type": "string"
     }
    },
    "addTags": {
     "type": "array",
     "description": "Tag names to add (incremental).",
     "items": {
      "type": "string"
     }
    },
    "removeTags": {
     "type": "array",
     "description": "Tag names to remove (incremental).",
     "items": {
      "type": "string"
     }
    },
    "kind": {
     "type": "string",
     "enum": [
      "note",
      "task",
      "project",
      "meeting",
      "reference",
      "journal"
     ]
    },
    "pinned": {
     "type": "boolean"
    },
    "headerPreset": {
     "type": "string",
     "description": "Header style preset id (e.g. minimal, classic, magazine, newspaper, academic)."
    },
    "subtitle": {
     "type": "string"
    },
    "dropCap": {
     "type": "boolean"
    },
    "coverImageId": {
     "type": "string",
     "description": "Resource id of the cover image."
    },
    "dueDate": {
     "type": "string",
     "description": "ISO 8601 datetime"
    },
    "taskStatus": {
     "type": "string",
     "enum": [
      "pending",
      "in_progress",
      "completed"
     ]
    },
    "taskPriority": {
     "type": "string",
     "enum": [
      "low",
      "medium",
      "high",
      "urgent"
     ]
    },
    "fontFamily": {
     "type": "string",
     "description": "Font family id (style_override). Shorthand for style.font_family."
    },
    "lineHeight": {
     "type": "number",
     "description": "Line-height multiplier (style_override). Shorthand for style.line_height."
    },
    "paperColor": {
     "type": "string",
     "description": "Paper background color hex (style_override). Shorthand for style.paper_color."
    },
    "style": "__NOTE_STYLE__",
    "reminder": {
     "type": "object",
     "description": "Set/replace the note-linked reminder.",
     "properties": {
      "at": {
       "type": "string",
       "description": "ISO 8601 datetime the reminder fires at."
      },
      "recurring": {
       "type": "string",
       "description": "Recurrence pattern (e.g. daily, weekly)."
      },
      "recurringDays": {
       "type": "string"
      },
      "recurringEnd": {
       "type": "string",
       "description": "ISO 8601 datetime the recurrence ends."
      }
     },
     "required": [
      "at"
     ]
    },
    "clearReminder": {
     "type": "boolean",
     "description": "When true, clears the note-linked reminder."
    }
   },
   "required": [
    "id"
   ]
  }
 },
 {
  "name": "delete_note",
  "description": "Delete a note by ID",
  "inputSchema": {
   "type": "object",
   "properties": {
    "id": {
     "type": "string",
     "description": "Note ID"
    }
   },
   "required": [
    "id"
   ]
  }
 },
 {
  "name": "search_notes",
  "description": "Full-text search across all notes",
  "inputSchema": {
   "type": "object",
   "properties": {
    "q": {
     "type": "string",
     "description": "Search query"
    }
   },
   "required": [
    "q"
   ]
  }
 },
 {
  "name": "list_tags",
  "description": "List all tags with hierarchy and styles",
  "inputSchema": {
   "type": "object",
   "properties": {}
  }
 },
 {
  "name": "ensure_tags",
  "description": "Create or ensure tags exist (with optional style)",
  "inputSchema": {
   "type": "object",
   "properties": {
    "tags": {
     "type": "array",
     "items": {
      "type": "object",
      "properties": {
       "name": {
        "type": "string"
       },
       "parents": {
        "type": "array",
        "items": {
         "type": "string"
        }
       },
       "style": "__PILL_STYLE__"
      },
      "required": [
       "name"
      ]
     }
    }
   },
   "required": [
    "tags"
   ]
  }
 },
 {
  "name": "resolve_wikilinks",
  "description": "Resolve unresolved WikiLinks across notes",
  "inputSchema": {
   "type": "object",
   "properties": {
    "noteIds": {
     "type": "array",
     "items": {
      "type": "string"
     }
    },
    "dryRun": {
     "type": "boolean"
    }
   }
  }
 },
 {
  "name": "get_backlinks",
  "description": "Get all notes that link to a given note",
  "inputSchema": {
   "type": "object",
   "properties": {
    "id": {
     "type": "string",
     "description": "Note ID"
    }
   },
   "required": [
    "id"
   ]
  }
 },
 {
  "name": "ai_chat",
  "description": "Send a prompt to the AI provider and get a response",
  "inputSchema": {
   "type": "object",
   "properties": {
    "systemPrompt": {
     "type": "string"
    },
    "userPrompt": {
     "type": "string"
    },
    "history": {
     "type": "array",
     "items": {
      "type": "object",
      "properties": {
       "role": {
        "type": "string"
       },
       "content": {
        "type": "string"
       }
      }
     }
    }
   },
   "required": [
    "userPrompt"
   ]
  }
 },
 {
  "name": "create_notes_batch",
  "description": "Create multiple notes at once. Much faster than calling create_note repeatedly — files written in parallel, index saved only once. Returns ordered results per note.",
  "inputSchema": {
   "type": "object",
   "properties": {
    "notes": {
     "type": "array",
     "description": "List of note specs",
     "items": {
      "type": "object",
      "properties": {
       "title": {
        "type": "string"
       },
       "content": {
        "type": "string",
        "description": "Markdown content. Prefer rich structure — headings, lists, tables, fenced code, math ($inline$ or $$block$$), blockquotes, task lists, mermaid, and collapsible <details> sections."
       },
       "tags": {
        "type": "array",
        "description": "Tag names (auto-created if not exist)",
        "items": {
         "type": "string"
        }
       },
       "kind": {
        "type": "string",
        "enum": [
         "journal",
         "note",
         "task",
         "project",
         "meeting",
         "reference"
        ]
       },
       "pinned": {
        "type": "boolean"
       },
       "headerPreset": {
        "type": "string"
       },
       "subtitle": {
        "type": "string"
       },
       "dropCap": {
        "type": "boolean"
       },
       "dueDate": {
        "type": "string",
        "description": "ISO 8601 datetime"
       },
       "taskStatus": {
        "type": "string",
        "enum": [
         "pending",
         "in_progress",
         "completed"
        ]
       },
       "taskPriority": {
        "type": "string",
        "enum": [
         "low",
         "medium",
         "high",
         "urgent"
        ]
       }
      }
     }
    },
    "resolveWikiLinks": {
     "type": "boolean",
     "description": "Auto-resolve [[WikiLinks]] after batch creation"
    }
   },
   "required": [
    "notes"
   ]
  }
 },
 {
  "name": "generate_canvas",
  "description": "Generate an AI-powered canvas (whiteboard) with nodes and edges from a topic. Optionally pass noteIds to include existing notes as reference nodes (displayed by title). Returns structured JSON with nodes and edges arrays.",
  "inputSchema": {
   "type": "object",
   "properties": {
    "topic": {
     "type": "string",
     "description": "The topic or theme for the canvas"
    },
    "noteIds": {
     "type": "array",
     "description": "Optional note IDs to include as reference nodes",
     "items": {
      "type": "string"
     }
    },
    "nodeCount": {
     "type": "integer",
     "description": "Target number of nodes (4-20, default 8)"
    },
    "locale": {
     "type": "string",
     "description": "Output language: \"zh\" or \"en\" (default \"en\")"
    },
    "searchQuery": {
     "type": "string",
     "description": "Search query to find related notes in knowledge base. Matched notes become note-reference nodes. AI supplements with text nodes."
    },
    "noteId": {
     "type": "string",
     "description": "If provided, write the canvas block directly into this note"
    }
   },
   "required": [
    "topic"
   ]
  }
 },
 {
  "name": "inject_canvas",
  "description": "Inject a fully-designed canvas (nodes/edges/viewport) into a note. The caller designs the canvas content; Tessik only validates and writes. Use this when an external strong AI agent wants to drive Tessik to create rich whiteboards beyond what local LLM generation can produce. Does NOT call any AI provider.",
  "inputSchema": {
   "type": "object",
   "properties": {
    "noteId": {
     "type": "string",
     "description": "Target note ID (must match ^[A-Za-z0-9_-]{1,128}$)"
    },
    "canvasData": {
     "type": "object",
     "description": "Complete canvas data. Coordinates are canvas-local px; (x, y) is the top-left of the node bounding rect. Node text MUST be at the top level (not nested under data). Edges use from/to (NOT source/target).",
     "properties": {
      "version": {
       "type": "integer",
       "description": "Schema version (use 1)."
      },
      "nodes": {
       "type": "array",
       "description": "List of canvas nodes.",
       "items": {
        "type": "object",
        "description": "Type-specific extra fields (in addition to the properties listed): note_ref → target_note_id, target_title; image → resource_id, mime; web_embed → url, embed_title, embed_description, embed_thumbnail_resource_id; group → label, children (string[]), is_frame.",
        "properties": {
         "id": {
          "type": "string",
          "description": "Unique node id (caller-defined)."
         },
         "type": {
          "type": "string",
          "description": "Node variant. Default text.",
          "enum": [
           "text",
           "note_ref",
           "group",
           "image",
           "web_embed"
          ]
         },
         "x": {
          "type": "number",
          "description": "Top-left x in canvas coords."
         },
         "y": {
          "type": "number",
          "description": "Top-left y in canvas coords."
         },
         "width": {
          "type": "number",
          "description": "Width px (default 200)."
         },
         "height": {
          "type": "number",
          "description": "Height px (default 120)."
         },
         "text": {
          "type": "string",
          "description": "Text content for text-type nodes. TOP-LEVEL field, NOT nested under data."
         },
         "color": {
          "type": "string",
          "description": "Fill / background hex color, e.g. \"#5B7553\"."
         },
         "shape": {
          "type": "string",
          "description": "Visual shape. Default rounded.",
          "enum": [
           "rect",
           "rounded",
           "circle",
           "diamond",
           "capsule",
           "hexagon"
          ]
         },
         "border_style": {
          "type": "string",
          "description": "Border style. Default solid.",
          "enum": [
           "solid",
           "dashed",
           "none"
          ]
         },
         "emoji_badge": {
          "type": "string",
          "description": "Single emoji shown before node text. Optional."
         },
         "z_index": {
          "type": "integer",
          "description": "Stacking order (default 0)."
         }
        },
        "required": [
         "id",
         "type",
         "x",
         "y"
        ]
       }
      },
      "edges": {
       "type": "array",
       "description": "List of edges connecting nodes.",
       "items": {
        "type": "object",
        "description": "Optional advanced fields (in addition to listed): from_side / to_side ∈ {\"top\",\"right\",\"bottom\",\"left\"} fix endpoint side; waypoints: array of [x, y] for pre-routed paths.",
        "properties": {
         "id": {
          "type": "string",
          "description": "Unique edge id."
         },
         "from": {
          "type": "string",
          "description": "Source node id. (Alias accepted: from_node)"
         },
         "to": {
          "type": "string",
          "description": "Target node id. (Alias accepted: to_node)"
         },
         "label": {
          "type": "string",
          "description": "Label text shown on the edge."
         },
         "color": {
          "type": "string",
          "description": "Edge color hex, e.g. \"#1976D2\"."
         },
         "style": {
          "type": "string",
          "description": "Line style. Default bezier.",
          "enum": [
           "bezier",
           "straight",
           "orthogonal",
           "bracket"
          ]
         },
         "arrow_mode": {
          "type": "string",
          "description": "Arrow direction. Default forward.",
          "enum": [
           "forward",
           "backward",
           "both",
           "none"
          ]
         },
         "dashed": {
          "type": "boolean",
          "description": "Dashed line. Default false."
         },
         "stroke_width": {
          "type": "number",
          "description": "Stroke width override."
         }
        },
        "required": [
         "id",
         "from",
         "to"
        ]
       }
      },
      "viewport": {
       "type": "object",
       "description": "Initial viewport: pan offset, zoom, embed block height.",
       "properties": {
        "x": {
         "type": "number"
        },
        "y": {
         "type": "number"
        },
        "zoom": {
         "type": "number",
         "description": "Default 1.0."
        },
        "embed_height": {
         "type": "number",
         "description": "Embedded canvas block height px. Optional."
        }
       }
      }
     },
     "required": [
      "nodes",
      "edges"
     ]
    },
    "appendMode": {
     "type": "string",
     "description": "append (default) = add new canvas block at end; replace_canvases = remove all existing canvas blocks first",
     "enum": [
      "append",
      "replace_canvases"
     ]
    }
   },
   "required": [
    "noteId",
    "canvasData"
   ]
  }
 },
 {
  "name": "inject_slides",
  "description": "Inject a fully-designed presentation deck into a note. The caller (a strong external AI agent) designs the entire DeckSpec — slide narrative, layout per slide, bullets, speaker notes, provenance; Tessik only validates, sanitizes, and writes. Use this to drive Tessik to build professional slides beyond local-LLM quality. Does NOT call any AI provider. Re-composition rules: one claim per slide, bullets are key phrases (<=5 per slide), full detail goes in speaker_notes — not on the slide. See docs/SLIDES_DESIGN.md.",
  "inputSchema": {
   "type": "object",
   "properties": {
    "noteId": {
     "type": "string",
     "description": "Target note ID (must match ^[A-Za-z0-9_-]{1,128}$)"
    },
    "deckData": {
     "type": "object",
     "description": "Complete DeckSpec (version 1). Text is plain (no HTML). media.resource_id references an existing note attachment.",
     "properties": {
      "version": {
       "type": "integer",
       "description": "Schema version (use 1)."
      },
      "title": {
       "type": "string"
      },
      "subtitle": {
       "type": "string"
      },
      "theme": {
       "type": "string",
       "description": "editorial | mono-bold | paper-classic (default editorial)"
      },
      "aspect_ratio": {
       "type": "string",
       "description": "16:9 (default) | 4:3"
      },
      "slides": {
       "type": "array",
       "description": "Ordered slides.",
       "items": {
        "type": "object",
        "properties": {
         "id": {
          "type": "string"
         },
         "layout": {
          "type": "string",
          "enum": [
           "cover",
           "section",
           "bullets",
           "image_text",
           "two_column",
           "quote",
           "table",
           "emphasis",
           "closing"
          ]
         },
         "title": {
          "type": "string",
          "description": "Single-claim headline (required)."
         },
         "subtitle": {
          "type": "string"
         },
         "bullets": {
          "type": "array",
          "description": "Key phrases, <=5 per slide.",
          "items": {
           "type": "object",
           "properties": {
            "text": {
             "type": "string"
            },
            "level": {
             "type": "integer"
            }
           }
          }
         },
         "body": {
          "type": "string"
         },
         "emphasis": {
          "type": "object",
          "properties": {
           "value": {
            "type": "string"
           },
           "label": {
            "type": "string"
           }
          }
         },
         "media": {
          "type": "object",
          "properties": {
           "resource_id": {
            "type": "string"
           },
           "caption": {
            "type": "string"
           },
           "fit": {
            "type": "string"
           }
          }
         },
         "speaker_notes": {
          "type": "string",
          "description": "Full-sentence script; required for content layouts."
         },
         "source_note_ids": {
          "type": "array",
          "items": {
           "type": "string"
          }
         }
        },
        "required": [
         "title"
        ]
       }
      }
     },
     "required": [
      "slides"
     ]
    },
    "appendMode": {
     "type": "string",
     "description": "append (default) = add new deck block at end; replace_decks = remove all existing deck blocks first",
     "enum": [
      "append",
      "replace_decks"
     ]
    }
   },
   "required": [
    "noteId",
    "deckData"
   ]
  }
 },
 {
  "name": "generate_slides",
  "description": "Generate a presentation deck with Tessik's OWN AI from a topic and optional source notes, then write it as a deck note. Unlike inject_slides (where the caller designs the DeckSpec), this runs Tessik's configured AI provider through a two-step outline-then-fill pipeline with anti-degradation gates. Use it for the convenience / offline path. If noteId is provided the deck is written into that note; otherwise a new deck note is created and its id returned.",
  "inputSchema": {
   "type": "object",
   "properties": {
    "topic": {
     "type": "string",
     "description": "The topic or theme for the presentation"
    },
    "noteIds": {
     "type": "array",
     "description": "Optional source note IDs to base the deck on (AI restructures their content, records provenance).",
     "items": {
      "type": "string"
     }
    },
    "searchQuery": {
     "type": "string",
     "description": "Optional search query (full-text + semantic) to ground the deck in related notes."
    },
    "tags": {
     "type": "array",
     "description": "Optional tag names to scope sourcing: notes carrying these tags become sources (raises the source cap to 20). Combined with noteIds/searchQuery.",
     "items": {
      "type": "string"
     }
    },
    "slideCount": {
     "type": "integer",
     "description": "Optional target slide count (4-30). Default adapts to the source volume."
    },
    "audience": {
     "type": "string",
     "description": "Optional audience hint (affects tone/verbosity)."
    },
    "theme": {
     "type": "string",
     "description": "editorial (default) | mono-bold | paper-classic"
    },
    "aspectRatio": {
     "type": "string",
     "description": "16:9 (default) | 4:3"
    },
    "locale": {
     "type": "string",
     "description": "Output language: \"zh\" or \"en\" (default \"en\")"
    },
    "noteId": {
     "type": "string",
     "description": "Optional target note ID (^[A-Za-z0-9_-]{1,128}$). If omitted, a new deck note is created."
    }
   },
   "required": [
    "topic"
   ]
  }
 },
 {
  "name": "upload_resource",
  "description": "Upload a binary resource (image, etc.) to a note as a base64 string. Returns the resourceId + att:// url to reference it in blocks (image), cover (coverImageId), decorations or canvas images. Max 10MB per resource; note that the JSON-RPC request is also bound by the per-request size limit (8MB) — use the REST endpoint for larger files.",
  "inputSchema": {
   "type": "object",
   "properties": {
    "noteId": {
     "type": "string",
     "description": "Target note ID the resource is attached to."
    },
    "data": {
     "type": "string",
     "description": "Base64-encoded resource bytes."
    },
    "filename": {
     "type": "string",
     "description": "Optional filename; if omitted a UUID name is generated from mime. Path separators are stripped."
    },
    "mime": {
     "type": "string",
     "description": "MIME type (e.g. image/png, image/jpeg) — used to pick the extension when filename is omitted."
    }
   },
   "required": [
    "noteId",
    "data"
   ]
  }
 },
 {
  "name": "semantic_search",
  "description": "Semantic (embedding-based) search across the vault — finds notes by meaning, not keyword. Returns {id,title,similarity,...}. Requires a configured embedding provider + built semantic index; returns an empty result set (not an error) when unavailable. NP-locked notes are excluded.",
  "inputSchema": {
   "type": "object",
   "properties": {
    "query": {
     "type": "string",
     "description": "Natural-language query to match by meaning."
    },
    "limit": {
     "type": "integer",
     "description": "Max results (default 10)."
    },
    "minSimilarity": {
     "type": "number",
     "description": "Optional cosine-similarity floor (0..1)."
    }
   },
   "required": [
    "query"
   ]
  }
 },
 {
  "name": "update_tag",
  "description": "Update an existing tag: rename, re-parent (addParents / removeParents, parents auto-created by name), reorder (sortOrder), set description, or apply a full pill style. Tag hierarchy and styling that previously could only be created can now be modified.",
  "inputSchema": {
   "type": "object",
   "properties": {
    "id": {
     "type": "string",
     "description": "Tag id to update."
    },
    "name": {
     "type": "string",
     "description": "New tag name (rename)."
    },
    "addParents": {
     "type": "array",
     "description": "Parent tag names to attach (auto-created).",
     "items": {
      "type": "string"
     }
    },
    "removeParents": {
     "type": "array",
     "description": "Parent tag names to detach.",
     "items": {
      "type": "string"
     }
    },
    "description": {
     "type": "string"
    },
    "sortOrder": {
     "type": "integer",
     "description": "Manual sort index; null clears it."
    },
    "style": "__PILL_STYLE__",
    "color": {
     "type": "string",
     "description": "Legacy shorthand: base color hex (use style.color_hex)."
    },
    "variant": {
     "type": "string",
     "description": "Legacy shorthand: pill variant (use style.variant)."
    }
   },
   "required": [
    "id"
   ]
  }
 },
 {
  "name": "delete_tag",
  "description": "Delete a tag. Children are re-parented to this tag's parents (cascade reattach) and the tag is removed from all notes. Returns {ok, childrenReparented}.",
  "inputSchema": {
   "type": "object",
   "properties": {
    "id": {
     "type": "string",
     "description": "Tag id to delete."
    }
   },
   "required": [
    "id"
   ]
  }
 },
 {
  "name": "list_reminders",
  "description": "List all reminders (standalone + note-linked) with their status, schedule and alerts. Returns {reminders, count}.",
  "inputSchema": {
   "type": "object",
   "properties": {}
  }
 },
 {
  "name": "create_reminder",
  "description": "Create a reminder. startAt is required (ISO 8601). Optionally link it to a note (linkedNoteId) and set alert offsets (alertsBefore, minutes before startAt). Returns {id,title,...}.",
  "inputSchema": {
   "type": "object",
   "properties": {
    "title": {
     "type": "string"
    },
    "startAt": {
     "type": "string",
     "description": "ISO 8601 start datetime (required)."
    },
    "endAt": {
     "type": "string",
     "description": "Optional ISO 8601 end datetime."
    },
    "isAllDay": {
     "type": "boolean"
    },
    "alertsBefore": {
     "type": "array",
     "description": "Alert offsets in minutes before startAt (default [0]).",
     "items": {
      "type": "integer"
     }
    },
    "description": {
     "type": "string"
    },
    "linkedNoteId": {
     "type": "string",
     "description": "Optional note id to link this reminder to."
    },
    "color": {
     "type": "string"
    }
   },
   "required": [
    "startAt"
   ]
  }
 },
 {
  "name": "update_reminder",
  "description": "Update a reminder: title, description, schedule (startAt / endAt / isAllDay), alerts (alertsBefore), color, or status (active / completed / dismissed). Returns {ok}.",
  "inputSchema": {
   "type": "object",
   "properties": {
    "id": {
     "type": "string",
     "description": "Reminder id to update."
    },
    "title": {
     "type": "string"
    },
    "description": {
     "type": "string"
    },
    "startAt": {
     "type": "string",
     "description": "ISO 8601 start datetime."
    },
    "endAt": {
     "type": "string",
     "description": "ISO 8601 end datetime."
    },
    "isAllDay": {
     "type": "boolean"
    },
    "alertsBefore": {
     "type": "array",
     "items": {
      "type": "integer"
     }
    },
    "color": {
     "type": "string"
    },
    "status": {
     "type": "string",
     "enum": [
      "active",
      "completed",
      "dismissed"
     ]
    }
   },
   "required": [
    "id"
   ]
  }
 },
 {
  "name": "delete_reminder",
  "description": "Delete a reminder by id. Returns {ok}.",
  "inputSchema": {
   "type": "object",
   "properties": {
    "id": {
     "type": "string",
     "description": "Reminder id to delete."
    }
   },
   "required": [
    "id"
   ]
  }
 },
 {
  "name": "get_graph",
  "description": "Knowledge graph of WikiLink / block-ref relationships between notes. Omit centerId for the whole-vault graph; pass centerId (+depth) for an ego graph centered on one note. Returns {nodes:[{id,label,inDegree,outDegree,tags}], edges:[{from,to,refId}]}. Note titles are included (titles are not NP-protected).",
  "inputSchema": {
   "type": "object",
   "properties": {
    "centerId": {
     "type": "string",
     "description": "Optional note id to center an ego graph on; omitted = whole vault."
    },
    "depth": {
     "type": "integer",
     "description": "BFS depth for the ego graph (default 2). Ignored for the whole-vault graph."
    },
    "maxNodes": {
     "type": "integer",
     "description": "Cap on returned nodes (default 200)."
    }
   }
  }
 },
 {
  "name": "read_resource",
  "description": "Read a resource (image/attachment) back from a note as a base64 string — the inverse of upload_resource. Returns {resourceId, mime, sizeBytes, data}. Use it to verify an inserted image or fetch its bytes.",
  "inputSchema": {
   "type": "object",
   "properties": {
    "noteId": {
     "type": "string",
     "description": "Note the resource is attached to."
    },
    "resourceId": {
     "type": "string",
     "description": "Resource id / filename (the value returned by upload_resource, or after the att:// prefix)."
    }
   },
   "required": [
    "noteId",
    "resourceId"
   ]
  }
 },
 {
  "name": "find_related",
  "description": "Find notes semantically related to a given note (by embedding similarity). Returns {notes:[{noteId,title,similarity}], count}. Requires a built semantic index; returns an empty set (not an error) when unavailable.",
  "inputSchema": {
   "type": "object",
   "properties": {
    "noteId": {
     "type": "string",
     "description": "Note to find neighbors of."
    },
    "limit": {
     "type": "integer",
     "description": "Max related notes (default 5)."
    }
   },
   "required": [
    "noteId"
   ]
  }
 }
])json";

const char* const kNoteStyle = R"json({
 "type": "object",
 "description": "Per-note style override (font / paper / page layout). All fields optional; invalid values are dropped server-side.",
 "properties": {
  "font_family": {
   "type": "string"
  },
  "font_size": {
   "type": "number",
   "description": "Font size in pt (clamped 8–72)."
  },
  "line_height": {
   "type": "number",
   "description": "Line-height multiplier (clamped 1.0–3.0)."
  },
  "font_color": {
   "type": "string",
   "description": "Text color hex #RRGGBB."
  },
  "paper_color": {
   "type": "string",
   "description": "Paper background color hex #RRGGBB."
  },
  "paper_style": {
   "type": "string",
   "description": "Paper texture.",
   "enum": [
    "blank",
    "line",
    "grid",
    "dotgrid",
    "cornell",
    "todo",
    "cream",
    "kraft"
   ]
  },
  "lined": {
   "type": "boolean",
   "description": "Text baseline ruling (independent of paper_style)."
  },
  "line_color": {
   "type": "string",
   "description": "Ruling color hex #RRGGBB (only when lined=true)."
  },
  "line_style": {
   "type": "string"
  },
  "ligature": {
   "type": "boolean"
  },
  "text_align": {
   "type": "string",
   "enum": [
    "left",
    "justify"
   ]
  },
  "first_line_indent": {
   "type": "boolean"
  },
  "page_size_mode": {
   "type": "string",
   "enum": [
    "adaptive",
    "fixed"
   ]
  },
  "page_paper_preset": {
   "type": "string",
   "enum": [
    "A4",
    "Letter",
    "Legal",
    "A5",
    "Custom"
   ]
  },
  "page_orientation": {
   "type": "string",
   "enum": [
    "portrait",
    "landscape"
   ]
  },
  "page_margin_top_mm": {
   "type": "number"
  },
  "page_margin_right_mm": {
   "type": "number"
  },
  "page_margin_bottom_mm": {
   "type": "number"
  },
  "page_margin_left_mm": {
   "type": "number"
  },
  "page_width_mm": {
   "type": "number"
  },
  "page_height_mm": {
   "type": "number"
  }
 }
})json";

const char* const kPillStyle = R"json({
 "type": "object",
 "description": "Optional pill style. All fields optional; unknown enum values fall back to defaults.",
 "properties": {
  "semantic": {
   "type": "string",
   "description": "Semantic color token (drives the color pair).",
   "enum": [
    "neutral",
    "primary",
    "secondary",
    "success",
    "warning",
    "danger",
    "info",
    "work",
    "personal",
    "creative",
    "learning",
    "health",
    "finance",
    "travel",
    "social"
   ]
  },
  "color_hex": {
   "type": "string",
   "description": "Explicit base color hex (overrides semantic)."
  },
  "bg_hex": {
   "type": "string",
   "description": "Explicit background color hex."
  },
  "text_hex": {
   "type": "string",
   "description": "Explicit text color hex."
  },
  "variant": {
   "type": "string",
   "enum": [
    "filled",
    "outlined",
    "soft",
    "ghost",
    "glass",
    "gradient"
   ]
  },
  "shape": {
   "type": "string",
   "enum": [
    "rounded",
    "capsule",
    "square"
   ]
  },
  "icon": {
   "type": "object",
   "description": "Icon spec (TagIcon JSON) — e.g. {kind, value}."
  },
  "gradient": {
   "type": "object",
   "description": "Gradient spec (GradientSpec JSON)."
  },
  "dynamic": {
   "type": "object",
   "description": "Dynamic style rules (DynamicStyle JSON)."
  },
  "glow_intensity": {
   "type": "number"
  },
  "border_radius": {
   "type": "number"
  },
  "elevation": {
   "type": "number"
  },
  "opacity": {
   "type": "number"
  },
  "border_width": {
   "type": "number"
  },
  "font_scale": {
   "type": "number"
  },
  "font_weight": {
   "type": "integer"
  },
  "letter_spacing": {
   "type": "number"
  },
  "priority": {
   "type": "integer"
  },
  "accessibility_label": {
   "type": "string"
  }
 }
})json";

void putStyles(Json& value, const Json& noteStyle, const Json& pillStyle) {
    if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        if (s == "__NOTE_STYLE__") value = noteStyle;
        else if (s == "__PILL_STYLE__") value = pillStyle;
        return;
    }
    if (value.is_object() || value.is_array()) {
        for (Json& child : value) putStyles(child, noteStyle, pillStyle);
    }
}

Json parsed(const char* text) {
    std::optional<Json> j = json::parse(QString::fromUtf8(text));
    Q_ASSERT(j);
    return j ? *j : Json();
}

}  // namespace tessik::detail_mcp_tool_catalogue

Json legacyMcpToolLiterals() {
    namespace d = tessik::detail_mcp_tool_catalogue;
    // Parsed once; each call hands out its own copy.
    static const Json literals = [] {
        Json tools = d::parsed(d::kLiterals);
        d::putStyles(tools, d::parsed(d::kNoteStyle), d::parsed(d::kPillStyle));
        return tools;
    }();
    return literals;
}

const QStringList& mcpToolOrder() {
    static const QStringList order = {
        QStringLiteral("list_notes"), QStringLiteral("get_note"), QStringLiteral("create_note"),
        QStringLiteral("update_note"), QStringLiteral("delete_note"), QStringLiteral("search_notes"),
        QStringLiteral("list_tags"), QStringLiteral("ensure_tags"), QStringLiteral("resolve_wikilinks"),
        QStringLiteral("get_backlinks"), QStringLiteral("ai_chat"), QStringLiteral("create_notes_batch"),
        QStringLiteral("generate_canvas"), QStringLiteral("inject_canvas"), QStringLiteral("inject_slides"),
        QStringLiteral("generate_slides"), QStringLiteral("get_note_info"), QStringLiteral("get_current_note"),
        QStringLiteral("get_sync_status"), QStringLiteral("decoration.list"), QStringLiteral("decoration.add"),
        QStringLiteral("decoration.remove"), QStringLiteral("decoration.update"), QStringLiteral("decoration.move"),
        QStringLiteral("decoration.suggest"), QStringLiteral("upload_resource"), QStringLiteral("semantic_search"),
        QStringLiteral("update_tag"), QStringLiteral("delete_tag"), QStringLiteral("list_reminders"),
        QStringLiteral("create_reminder"), QStringLiteral("update_reminder"), QStringLiteral("delete_reminder"),
        QStringLiteral("get_graph"), QStringLiteral("read_resource"), QStringLiteral("find_related")};
    return order;
}
