// The pictures of this gallery, in the folder's order.
<def:imgdb>
