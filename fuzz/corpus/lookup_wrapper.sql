SELECT * FROM (
select nome "Nome", codigo_funcionario "Código" from dudev_rh.funcionario
Where nome like :wordsearch
)
/* Clausula WHERE */
 WHERE X."Descrição" LIKE :WordSearch
/* Clausula ORDER BY */
order by 2 desc