// Builds the gallery page: a heading (the page's title), a grid of thumbnails and a viewer that
// shows one full-size picture at a time. Names are only ever set as text or attributes, never
// parsed as markup.
var List = (function () {
  "use strict";
  var items = [];
  var current = -1;
  var viewer, viewerImg, viewerCaption;

  function make(tag, className) {
    var element = document.createElement(tag);
    if (className) element.className = className;
    return element;
  }

  function show(index) {
    if (index < 0 || index >= items.length) return;
    current = index;
    viewerImg.setAttribute("src", items[index].img);
    viewerImg.setAttribute("alt", items[index].name);
    viewerCaption.textContent = items[index].caption || items[index].name;
    viewer.hidden = false;
  }

  function close() {
    viewer.hidden = true;
    viewerImg.removeAttribute("src");
    current = -1;
  }

  function buildViewer() {
    viewer = make("div", "viewer");
    viewer.hidden = true;
    viewerImg = make("img");
    viewerCaption = make("p", "caption");
    var prev = make("button", "prev");
    prev.textContent = "\u2039";
    prev.addEventListener("click", function (e) { e.stopPropagation(); show(current - 1); });
    var next = make("button", "next");
    next.textContent = "\u203A";
    next.addEventListener("click", function (e) { e.stopPropagation(); show(current + 1); });
    viewer.appendChild(prev);
    viewer.appendChild(viewerImg);
    viewer.appendChild(next);
    viewer.appendChild(viewerCaption);
    viewer.addEventListener("click", close);
    document.addEventListener("keydown", function (e) {
      if (current < 0) return;
      if (e.key === "Escape") close();
      else if (e.key === "ArrowLeft") show(current - 1);
      else if (e.key === "ArrowRight") show(current + 1);
    });
    return viewer;
  }

  function build() {
    var heading = make("h1");
    heading.textContent = document.title;
    document.body.appendChild(heading);
    var grid = make("ul", "grid");
    items.forEach(function (item, index) {
      var cell = make("li");
      var link = make("a");
      link.setAttribute("href", item.img);
      link.addEventListener("click", function (e) { e.preventDefault(); show(index); });
      var thumb = make("img");
      thumb.setAttribute("src", item.thumb);
      thumb.setAttribute("alt", item.name);
      thumb.setAttribute("loading", "lazy");
      var name = make("span", "name");
      name.textContent = item.name;
      link.appendChild(thumb);
      link.appendChild(name);
      cell.appendChild(link);
      grid.appendChild(cell);
    });
    document.body.appendChild(grid);
    document.body.appendChild(buildViewer());
  }

  if (typeof document !== "undefined") document.addEventListener("DOMContentLoaded", build);

  return {
    Add: function (name, thumb, img, caption) {
      items.push({ name: String(name), thumb: String(thumb), img: String(img), caption: String(caption || "") });
    }
  };
})();
